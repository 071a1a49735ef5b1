#pragma once
// The identification a party sends on request over the 5-byte framing (message types 6 and 7):
// one information element, number 344, "Identification", in an encoding of this program's own:
// u16 element number, u8 field count, then per field u8 name length, name, u16 value length,
// value (numbers as decimal text), all big-endian. Peers of this program only; decoding a
// foreign or damaged body fails cleanly.

#include <cstdint>
#include <string>

namespace Qel::Ng::Connections {

struct TIdentification {
    static constexpr std::uint16_t kElementNumber = 344;
    std::string sHostName;
    std::int32_t eProcess = 0;
    std::string sInstance;
    std::int32_t iInstance = 0;
    std::string sApplication;
    std::string sVersion;

    bool operator==(const TIdentification&) const = default;
};

std::string EncodeIdentification(const TIdentification& identification);
bool DecodeIdentification(const char* bytes, std::size_t count, TIdentification& identification);
// This process as the application information describes it.
TIdentification OwnIdentification();

}  // namespace Qel::Ng::Connections
