#pragma once
// Inflating a gzip file's text onwards from one checkpoint of its index (GzipIndex.h): primes
// zlib with the checkpoint's bits and window, then hands out the text in order, passing from one
// member to the next. It trusts the index: it is asked for no more text than the pass found
// readable, so it never looks at what follows the last member. One thread at a time.

#include "ByteSource.h"
#include "GzipIndex.h"

#include <vector>
#include <zlib.h>

namespace File {

class CGzipInflater {
public:
    CGzipInflater(IByteSource& compressed, const TGzipCheckpoint& start);
    ~CGzipInflater();
    CGzipInflater(const CGzipInflater&) = delete;
    CGzipInflater& operator=(const CGzipInflater&) = delete;

    // The next count bytes of text into buffer, or past them when buffer is null. Fewer only where
    // the compressed data ends or fails (then error is EIO, or the read's errno).
    TReadResult Inflate(unsigned char* buffer, std::size_t count);
    // The position in the text of the next byte Inflate hands out.
    TPosition Position() const { return text_; }

private:
    // After a member's end: starts the next one's header.
    void NextMember();

    IByteSource& compressed_;
    z_stream stream_{};
    int failure_ = 0;    // errno once starting or inflating failed
    bool raw_ = false;   // inflating a bare deflate stream: the member's trailer is not consumed
    std::vector<unsigned char> input_;
    std::vector<unsigned char> scratch_;  // where skipped text goes
    TPosition inputPos_ = 0;  // the file position after the bytes read into input_
    TPosition text_ = 0;
};

}  // namespace File
