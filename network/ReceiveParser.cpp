/*
 * Splits a byte stream into length-prefixed messages with a state machine that persists across
 * calls. Feed reads four length bytes and, on the 5-byte framing, one type byte. It then copies
 * the body into the inline buffer or a heap block and hands it to IReceiveEvents. A parser built
 * as eUnknown settles its link type from the first header. Reset returns to the length state but
 * keeps the link type and the identification flag, which the refusal paths clear themselves.
 */
#include "ReceiveParser.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Qel::Ng::Connections {

namespace {

char* AllocateWithNew(std::size_t size)
{
    // nothrow, so a failed allocation yields null and takes the OnBodyRefused path instead of
    // throwing.
    return new (std::nothrow) char[size];
}

}  // namespace

CReceiveParser::CReceiveParser(TLinkType linkType, TAllocate allocate)
    : linkType_(linkType), allocate_(allocate ? allocate : AllocateWithNew)
{
}

void CReceiveParser::Reset()
{
    state_ = psLength;
    headerCount_ = 0;
    bodyLength_ = 0;
    bodyCount_ = 0;
    type_ = 0;
    heap_.reset();
}

bool CReceiveParser::Feed(const char* bytes, std::size_t count, IReceiveEvents& events)
{
    std::size_t used = 0;
    for (;;) {
        if (state_ == psBody) {
            if (bodyCount_ == 0) {
                // Entering the body: its size decides where it is assembled.
                if (bodyLength_ > kMaxBodySize) {
                    // The length is saved first because Reset zeroes bodyLength_ before the event
                    // can report it.
                    const std::uint32_t length = bodyLength_;
                    Reset();
                    identificationExpected_ = false;
                    events.OnBodyRefused(length, true);
                    return false;
                }
                if (bodyLength_ > kInlineBodySize && !heap_) {
                    heap_.reset(allocate_(bodyLength_));
                    if (!heap_) {
                        const std::uint32_t length = bodyLength_;
                        Reset();
                        identificationExpected_ = false;
                        events.OnBodyRefused(length, false);
                        return false;
                    }
                }
            }
            char* body = heap_ ? heap_.get() : inline_;
            // Copies whichever is smaller, what the body still lacks or what the chunk still
            // holds: with a body of 10, 4 already copied and 20 bytes left, 6 are copied and the
            // other 14 go on to the next header.
            const std::size_t take = std::min<std::size_t>(bodyLength_ - bodyCount_, count - used);
            std::memcpy(body + bodyCount_, bytes + used, take);
            bodyCount_ += std::uint32_t(take);
            used += take;
            if (bodyCount_ < bodyLength_)
                return true;  // the chunk is used up inside the body
            const bool identification = identificationExpected_;
            identificationExpected_ = false;
            // The block must live through the call; the parser is reset only after it.
            std::unique_ptr<char[]> block = std::move(heap_);
            const std::uint32_t length = bodyLength_;
            Reset();
            if (!events.OnBody(body, length, identification))
                return false;
            continue;
        }
        if (used == count)
            return true;
        const unsigned char byte = static_cast<unsigned char>(bytes[used++]);
        if (state_ == psLength) {
            header_[headerCount_++] = byte;
            if (headerCount_ < 4)
                continue;
            headerCount_ = 0;
            // Big-endian: the bytes 00 00 01 00 give a length of 256.
            bodyLength_ = std::uint32_t(header_[0]) << 24 | std::uint32_t(header_[1]) << 16 |
                          std::uint32_t(header_[2]) << 8 | std::uint32_t(header_[3]);
            // On an undecided link a zero first length switches to the 5-byte framing, while a
            // nonzero first length makes it an eSyncSocket link where the body follows the length
            // directly.
            if (bodyLength_ == 0) {
                if (linkType_ == eUnknown) {
                    linkType_ = eQelAsyncSocket;
                    events.OnLinkTypeChanged(linkType_);
                }
                state_ = psType;
            } else if (linkType_ == eQelAsyncSocket) {
                state_ = psType;
            } else {
                if (linkType_ == eUnknown) {
                    linkType_ = eSyncSocket;
                    events.OnLinkTypeChanged(linkType_);
                }
                state_ = psBody;
            }
        } else {  // psType
            type_ = static_cast<std::int8_t>(byte);
            // Only these two types mark the body that follows as the peer's identification.
            if (type_ == mtOtherPartyCapableTestResponse || type_ == mtOtherPartyInformation)
                identificationExpected_ = true;
            if (type_ != mtData)
                events.OnMessageType(type_);
            if (type_ == mtData || type_ == mtOtherPartyCapableTestResponse || type_ == mtOtherPartyInformation) {
                state_ = psBody;
            } else {
                Reset();
            }
        }
    }
}

}  // namespace Qel::Ng::Connections
