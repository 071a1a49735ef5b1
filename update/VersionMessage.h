#pragma once
// The version server's messages as bytes: the request this program sends and the response it
// reads, in the platform's information-element form. Each element is its number (16 bits), the
// length of its contents (32 bits) and the contents; integers are 32 bits and strings a 32-bit
// length and UTF-8 bytes, all big-endian. A message is the body of one 5-byte-framed data
// message. Pure functions: decoding never trusts a length it has not checked.

#include <cstdint>
#include <string>
#include <variant>

namespace Qel::Ng::VersionServer {

enum class EMessageType : std::uint32_t { mtVersionRequest = 1, mtVersionResponse = 2 };

inline constexpr std::uint16_t kElementMessageType = 1;
inline constexpr std::uint16_t kElementVersionInfo = 560;
inline constexpr std::uint16_t kElementVersionResponse = 561;

// CResponse::EResponse: what the server says of the version it was asked about.
struct CResponse {
    enum EResponse : std::uint32_t {
        eVersionNotConfigured = 1,
        eVersionBelowRequired = 2,
        eVersionBelowCurrent = 3,
        eVersionCurrent = 4,
        eVersionAboveCurrent = 5,
    };
};

// 2 and 3 mean a newer version exists; every other value, also one this program does not know,
// means none.
bool IsNewer(std::uint32_t response);
// "Version not configured", ..., "unknown".
const char* ResponseName(std::uint32_t response);

struct TVersionInfo {
    std::string applicationName;  // lower case
    std::string specifier;        // lower case
    std::string hostName;         // lower case
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildVersion = 0;
    std::uint32_t frameworkVersion = 310;
    std::string appLanguage = "en";
    std::string osType = "Linux";
    std::string osSpecificInfo;
    std::string appSpecificInfo;
};

// The request: "MessageType" 1, then "VersionInfo".
std::string EncodeVersionRequest(const TVersionInfo& info);
// A response as a server writes it ("MessageType" 2, "VersionResponse" with "Response").
std::string EncodeVersionResponse(std::uint32_t response);

// The texts of a response the program cannot use, as the query reports them.
inline constexpr const char* kInvalidMessageType = "Versionserver responded with an invalid message type";
inline constexpr const char* kMissingResponse = "Versionserver response misses versionresponse ie";

// The "Response" value, or one of the two texts above.
std::variant<std::uint32_t, std::string> DecodeVersionResponse(const std::string& message);

// For a server's side in tests and tools: the request's fields, or false when undecodable.
bool DecodeVersionRequest(const std::string& message, TVersionInfo& info);

}  // namespace Qel::Ng::VersionServer
