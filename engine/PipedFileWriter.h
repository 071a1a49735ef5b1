#pragma once
// Writes a stream of bytes to a file descriptor on a thread of its own, so that the thread that
// makes the bytes (a decoder) goes on while the kernel copies the last ones into the file: on a
// file system whose writes cost as much as the decoding, the pair runs at the speed of the
// slower one instead of their sum. The bytes are gathered into a few large buffers; when all are
// full, Write waits for the writer. The first failure ends the writing and is kept.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace File {

class CPipedFileWriter {
public:
    explicit CPipedFileWriter(int fd);
    // Waits for the writer, as Finish does.
    ~CPipedFileWriter();
    CPipedFileWriter(const CPipedFileWriter&) = delete;
    CPipedFileWriter& operator=(const CPipedFileWriter&) = delete;

    // Takes bytes after those before; false once a write has failed.
    bool Write(const unsigned char* bytes, std::size_t count);
    // Writes what is left and waits until it is written; the errno of the first failure, or 0.
    int Finish();
    // The bytes in the file, after Finish: all that were taken unless a write failed.
    std::size_t Written() const { return written_; }

private:
    void Run();
    void HandOver();  // the gathering buffer to the writer

    static constexpr std::size_t kBufferBytes = 1024 * 1024;
    static constexpr std::size_t kBuffersInFlight = 4;

    const int fd_;
    std::vector<unsigned char> gathering_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<unsigned char>> full_;  // in order, for the writer
    std::vector<std::vector<unsigned char>> spare_;
    int error_ = 0;
    std::size_t written_ = 0;
    bool finishing_ = false;
    std::thread writer_;
};

}  // namespace File
