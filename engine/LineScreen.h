#pragma once
// What a reader may be given to rule out lines from their raw bytes, before it decodes them: the
// client's line test (the filters) judged for a whole block at once. A screen answers "may pass"
// for every line its client would accept, and may answer it for others too; a reader with a
// screen hands the client only the lines the screen lets through, so a client that drops
// rejected lines anyway sees the same lines, only sooner. Without a screen nothing changes.

#include <cstddef>
#include <vector>

namespace File {

// The most bytes a screen judges at a time: a line of at most this many bytes is decoded whole
// (see kLineHeadChars), so its bytes are all its text.
constexpr std::size_t kScreenBlockBytes = 65536;
// The bytes past a block that must be readable (their values do not matter).
constexpr std::size_t kScreenPadding = 64;

class ILineScreen {
public:
    virtual ~ILineScreen() = default;

    // block[0, n), n <= kScreenBlockBytes, begins where a line begins. Splits it at every CR and
    // LF byte (every CR and LF unit in UTF-16, whose lines begin at unit boundaries) into pieces and appends to mayPass, in increasing order, the offset of every piece
    // that ends in [0, n) with a CR or LF and whose line may pass; then the offset just after
    // the last CR or LF in the block (0 when there is none): the bytes from there on were not
    // judged. An offset inside an end of line (the LF of CR LF) starts no line; readers skip it.
    virtual void MayPass(const unsigned char* block, std::size_t n, std::vector<std::size_t>& mayPass) const = 0;
    // Framework lock held: whether the screen still matches the client's test. A reader whose
    // screen has gone stale hands out every line again.
    virtual bool IsCurrent() const = 0;
};

}  // namespace File
