#pragma once
// One readable file as every reader of the engine sees it: bytes read at a position, the size
// now, and an identity that tells whether a path still names it. Readers never open a path
// themselves: they take a source from OpenByteSource. Positions count the bytes the source hands
// out, which need not be the bytes stored on disk (a compressed log counts its uncompressed bytes).
// ReadAt may be called from two threads at once (the search reads ahead on a helper).

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace File {

using TPosition = int64_t;  // a byte offset from the first byte of a file

class ICompressedSource;

// A failed open or read: the system's error number and its text, for the user.
struct TSourceError {
    int error = 0;  // errno; 0: no failure
    std::wstring text;
};
// The text of an error number, as the system words it.
std::wstring ErrorText(int error);

struct TReadResult {
    std::size_t bytes = 0;  // read; fewer than asked only at the end of the file or at an error
    int error = 0;          // errno of a failed read (bytes then counts those before it)
    bool Ok() const { return error == 0; }
};

// What the source was opened on. A source whose every name was removed still reads on.
struct TSourceIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool removed = false;  // no name leads to it any more
    bool known = false;    // false: the source could not be asked
};

class IByteSource {
public:
    virtual ~IByteSource() = default;

    // Up to count bytes at pos into buffer; fewer only at the end of the file or on an error.
    virtual TReadResult ReadAt(TPosition pos, void* buffer, std::size_t count) = 0;
    // The size now; -1 when it cannot be asked.
    virtual TPosition Size() const = 0;
    virtual TSourceIdentity Identity() const = 0;
    // The last change, whole seconds since the epoch; 0 when unknown.
    virtual std::time_t LastChange() const = 0;
    // The first position at or after pos that may hold a byte other than zero (the end of a hole
    // in a sparse file), told without reading; pos when the source cannot tell.
    virtual TPosition DataAtOrAfter(TPosition pos) const { return pos; }
    // The source of a compressed file offers its one pass over the file (CompressedSource.h):
    // progress, Cancel and a note when the file is damaged. Null for a plain file.
    virtual ICompressedSource* Compressed() { return nullptr; }
    // The sentence for the user about a failed read's error: the system's words, or what the
    // source knows better (a remote file's lost connection, naming its host).
    virtual std::wstring FailureText(int error) const { return ErrorText(error); }
};

struct TOpenedSource {
    std::unique_ptr<IByteSource> source;  // null when the open failed
    TSourceError failure;                 // why, when source is null
};

// Makes a source to read, each time it is called (a reader opens its own).
using TSourceOpener = std::function<std::unique_ptr<IByteSource>()>;

// Opens path as the source of its kind, read-only, never blocking and never locking, so the
// writer may append, truncate, rename or delete it at any time: a gzip, xz or zstd file (told by
// its first bytes, not its name) as the source of its decompressed text, any other file as it is
// stored. A remote path ("ssh://...", RemotePath.h) is read over SFTP (SftpSource.h), through
// the same decoders when compressed; its failures name the host.
// A folder, a FIFO, a device or a socket is refused with the matching error (EISDIR, or ENODEV
// for the others).
TOpenedSource OpenByteSource(const std::wstring& path);

// Whether path names the file the source was opened on, and that file still has a name.
bool SourceIsAt(const IByteSource& source, const std::wstring& path);

}  // namespace File
