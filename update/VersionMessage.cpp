/*
 * Encodes and decodes the version server's messages. A message is a run of elements, each a 16-bit
 * number and a 32-bit length followed by that many bytes, all big-endian; the first element must
 * give the message type as exactly four bytes. Encoding appends with the Put helpers. Decoding
 * splits a message into elements with CReader, whose every read checks the bytes left, and then
 * reads the fields of the element it needs. The request's fields follow a fixed order, which
 * EncodeVersionRequest and DecodeVersionRequest must share.
 */
#include "VersionMessage.h"

#include <optional>
#include <string_view>
#include <vector>

namespace Qel::Ng::VersionServer {

namespace {

void PutU16(std::string& out, std::uint16_t value)
{
    out += char(value >> 8);
    out += char(value & 0xFF);
}

// Big-endian: 258 gives 00 00 01 02.
void PutU32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

// A 4-byte length, then the bytes: "abc" gives 00 00 00 03 followed by abc.
void PutString(std::string& out, const std::string& text)
{
    PutU32(out, std::uint32_t(text.size()));
    out += text;
}

// A 6-byte header, number then length, before the contents; two bytes of contents make an 8-byte
// element.
void PutElement(std::string& out, std::uint16_t number, const std::string& contents)
{
    PutU16(out, number);
    PutU32(out, std::uint32_t(contents.size()));
    out += contents;
}

// Reads from the front of a byte range; every read checks what is left.
class CReader {
public:
    explicit CReader(std::string_view bytes) : rest_(bytes) {}
    bool AtEnd() const { return rest_.empty(); }

    // When fewer than 4 bytes remain, returns nothing and leaves the rest unchanged.
    std::optional<std::uint32_t> U32()
    {
        if (rest_.size() < 4)
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | std::uint8_t(rest_[i]);
        rest_.remove_prefix(4);
        return value;
    }
    std::optional<std::uint16_t> U16()
    {
        if (rest_.size() < 2)
            return std::nullopt;
        const std::uint16_t value = std::uint16_t((std::uint8_t(rest_[0]) << 8) | std::uint8_t(rest_[1]));
        rest_.remove_prefix(2);
        return value;
    }
    // The returned view points into the reader's bytes, which must outlive it.
    std::optional<std::string_view> Bytes(std::uint32_t count)
    {
        if (rest_.size() < count)
            return std::nullopt;
        const std::string_view bytes = rest_.substr(0, count);
        rest_.remove_prefix(count);
        return bytes;
    }
    std::optional<std::string> String()
    {
        const auto length = U32();
        if (!length)
            return std::nullopt;
        const auto bytes = Bytes(*length);
        if (!bytes)
            return std::nullopt;
        return std::string(*bytes);
    }

private:
    std::string_view rest_;
};

struct TElement {
    std::uint16_t number;
    std::string_view contents;
};

// The message's elements, or nothing when a length runs past the end.
std::optional<std::vector<TElement>> SplitElements(const std::string& message)
{
    CReader reader(message);
    std::vector<TElement> elements;
    while (!reader.AtEnd()) {
        const auto number = reader.U16();
        // Each read runs only when the one before it succeeded.
        const auto length = number ? reader.U32() : std::nullopt;
        const auto contents = length ? reader.Bytes(*length) : std::nullopt;
        if (!contents)
            return std::nullopt;
        elements.push_back({*number, *contents});
    }
    return elements;
}

// Anything but exactly four bytes in the first element is not a type.
std::optional<std::uint32_t> MessageTypeOf(const std::vector<TElement>& elements)
{
    if (elements.empty() || elements.front().number != kElementMessageType)
        return std::nullopt;
    CReader reader(elements.front().contents);
    const auto type = reader.U32();
    if (!type || !reader.AtEnd())
        return std::nullopt;
    return type;
}

}  // namespace

// Both responses below the current version mean that the server has a newer one.
bool IsNewer(std::uint32_t response)
{
    return response == CResponse::eVersionBelowRequired || response == CResponse::eVersionBelowCurrent;
}

// For the trace; values outside the known responses give "unknown".
const char* ResponseName(std::uint32_t response)
{
    switch (response) {
    case CResponse::eVersionNotConfigured: return "Version not configured";
    case CResponse::eVersionBelowRequired: return "version < required";
    case CResponse::eVersionBelowCurrent: return "version >= required and version < current";
    case CResponse::eVersionCurrent: return "version >= required and version = current";
    case CResponse::eVersionAboveCurrent: return "version >= required and version > current";
    default: return "unknown";
    }
}

std::string EncodeVersionRequest(const TVersionInfo& info)
{
    std::string type;
    PutU32(type, std::uint32_t(EMessageType::mtVersionRequest));
    std::string fields;
    PutString(fields, info.applicationName);
    PutString(fields, info.specifier);
    PutString(fields, info.hostName);
    PutU32(fields, info.majorVersion);
    PutU32(fields, info.minorVersion);
    PutU32(fields, info.buildVersion);
    PutU32(fields, info.frameworkVersion);
    PutString(fields, info.appLanguage);
    PutString(fields, info.osType);
    PutString(fields, info.osSpecificInfo);
    PutString(fields, info.appSpecificInfo);
    std::string message;
    PutElement(message, kElementMessageType, type);
    PutElement(message, kElementVersionInfo, fields);
    return message;
}

std::string EncodeVersionResponse(std::uint32_t response)
{
    std::string type;
    PutU32(type, std::uint32_t(EMessageType::mtVersionResponse));
    std::string value;
    PutU32(value, response);
    std::string message;
    PutElement(message, kElementMessageType, type);
    PutElement(message, kElementVersionResponse, value);
    return message;
}

// A number for a response, or the error text. A message that fails to split compares as having no
// type, so it gets the same text as a wrong type. Only the first response element is read, and its
// contents must be exactly four bytes.
std::variant<std::uint32_t, std::string> DecodeVersionResponse(const std::string& message)
{
    const auto elements = SplitElements(message);
    if (!elements || MessageTypeOf(*elements) != std::uint32_t(EMessageType::mtVersionResponse))
        return std::string(kInvalidMessageType);
    for (const TElement& element : *elements) {
        if (element.number != kElementVersionResponse)
            continue;
        CReader reader(element.contents);
        const auto response = reader.U32();
        if (response && reader.AtEnd())
            return *response;
        return std::string(kInvalidMessageType);
    }
    return std::string(kMissingResponse);
}

// Requires exactly two elements in fixed order, type then version info. info is left untouched
// unless every field reads and no byte is left over.
bool DecodeVersionRequest(const std::string& message, TVersionInfo& info)
{
    const auto elements = SplitElements(message);
    if (!elements || elements->size() != 2 || MessageTypeOf(*elements) != std::uint32_t(EMessageType::mtVersionRequest)
        || (*elements)[1].number != kElementVersionInfo)
        return false;
    CReader reader((*elements)[1].contents);
    TVersionInfo decoded;
    bool ok = true;
    // Once a read fails, ok stays false and later fields are skipped, so one check after all the
    // fields is enough.
    const auto string = [&](std::string& field) {
        auto value = ok ? reader.String() : std::nullopt;
        ok = ok && value.has_value();
        if (value)
            field = std::move(*value);
    };
    const auto number = [&](std::uint32_t& field) {
        auto value = ok ? reader.U32() : std::nullopt;
        ok = ok && value.has_value();
        if (value)
            field = *value;
    };
    string(decoded.applicationName);
    string(decoded.specifier);
    string(decoded.hostName);
    number(decoded.majorVersion);
    number(decoded.minorVersion);
    number(decoded.buildVersion);
    number(decoded.frameworkVersion);
    string(decoded.appLanguage);
    string(decoded.osType);
    string(decoded.osSpecificInfo);
    string(decoded.appSpecificInfo);
    if (!ok || !reader.AtEnd())
        return false;
    info = std::move(decoded);
    return true;
}

}  // namespace Qel::Ng::VersionServer
