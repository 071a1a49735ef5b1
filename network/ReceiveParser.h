#pragma once
// The receive side of the framed link types: turns a byte stream cut at any boundaries into
// control messages and bodies. Pure: no sockets, no locks; the connection that owns it feeds each
// received chunk in order and reacts to the events. Its state survives between chunks, so a
// header or body may be split over any number of receives and one receive may hold several
// messages. Raw links (eRawSocket) never come here: their chunks are delivered as they are.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Qel::Ng::Connections {

enum TLinkType : std::uint32_t { eUnknown = 0, eQelAsyncSocket = 1, eSyncSocket = 2, eRawSocket = 3 };

// The fifth header byte of the 5-byte framing.
enum TMessageType : std::int8_t {
    mtWatchdog = 1,
    mtWatchdogResponse = 2,
    mtData = 3,
    mtWatchdogDisableRequest = 4,
    mtOtherPartyCapableTest = 5,
    mtOtherPartyCapableTestResponse = 6,
    mtOtherPartyInformation = 7,
};

constexpr std::uint32_t kInlineBodySize = 4096;
constexpr std::uint32_t kMaxBodySize = 104857600;  // 100 MiB

class IReceiveEvents {
public:
    // A header of length 0 on an undecided link: the 5-byte framing from now on.
    virtual void OnLinkTypeChanged(TLinkType linkType) = 0;
    // A type byte other than mtData and mtOtherPartyInformation (those only announce a body).
    virtual void OnMessageType(std::int8_t type) = 0;
    // A complete body. Returning false stops the parsing of this chunk (the connection closes).
    virtual bool OnBody(const char* bytes, std::size_t count, bool identification) = 0;
    // The body cannot be received: it exceeds kMaxBodySize, or its heap block cannot be had.
    // The rest of the chunk is discarded; the owner closes the connection.
    virtual void OnBodyRefused(std::uint32_t length, bool tooLong) = 0;

protected:
    ~IReceiveEvents() = default;
};

class CReceiveParser {
public:
    enum TState { psLength = 0, psType = 1, psBody = 2 };
    using TAllocate = char* (*)(std::size_t);  // returns null when the memory cannot be had

    explicit CReceiveParser(TLinkType linkType, TAllocate allocate = nullptr);

    // Returns false when parsing stopped early (a refused body or a body event asking to stop);
    // the parser is then back at the start of a header, and the rest of the chunk is unread.
    bool Feed(const char* bytes, std::size_t count, IReceiveEvents& events);

    TLinkType LinkType() const { return linkType_; }
    TState State() const { return state_; }
    bool UsesHeapBlock() const { return heap_ != nullptr; }

private:
    void Reset();

    TLinkType linkType_;
    TAllocate allocate_;
    TState state_ = psLength;
    unsigned char header_[4]{};
    std::uint32_t headerCount_ = 0;  // bytes of header_ received so far, < 4 outside psLength's end
    std::uint32_t bodyLength_ = 0;   // the length field as a big-endian number
    std::int8_t type_ = 0;
    bool identificationExpected_ = false;  // the next body is the peer's identification
    // Bytes [0, bodyCount_) of the current body; inline_ for bodies up to kInlineBodySize.
    std::uint32_t bodyCount_ = 0;
    std::unique_ptr<char[]> heap_;
    char inline_[kInlineBodySize];
};

}  // namespace Qel::Ng::Connections
