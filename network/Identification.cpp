/*
 * Turns an identification record into its byte body and back, and fills one from this process's
 * application information. The encoder always writes the same six fields in one order. The decoder
 * accepts them in any order, lets a later duplicate overwrite an earlier one and leaves absent
 * fields at their defaults. Decoding builds into a local record and copies it out only once the
 * whole body has been read.
 */
#include "Identification.h"

#include "ApplicationInfo.h"
#include "PathString.h"

#include <algorithm>
#include <charconv>

namespace Qel::Ng::Connections {

namespace {

// The name's length goes in one byte, so names must stay under 256 bytes; values are cut to 65535
// bytes so their length fits in two. For example, "sVersion" with "1.2" gives 08, the eight name
// bytes, 00 03, then "1.2".
void AppendField(std::string& out, const char* name, const std::string& value)
{
    const std::string_view n(name);
    const std::size_t size = std::min<std::size_t>(value.size(), 0xFFFF);
    out += char(n.size());
    out += n;
    out += char(size >> 8);
    out += char(size & 0xFF);
    out.append(value, 0, size);
}

// Accepts only text that is wholly a decimal number in range: "-3" passes, while "12x", " 12" and
// "" fail.
bool ToInt(const std::string& text, std::int32_t& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string EncodeIdentification(const TIdentification& id)
{
    std::string out;
    // 344 goes out as the bytes 01 58.
    out += char(TIdentification::kElementNumber >> 8);
    out += char(TIdentification::kElementNumber & 0xFF);
    out += char(6);
    AppendField(out, "sHostName", id.sHostName);
    AppendField(out, "eProcess", std::to_string(id.eProcess));
    AppendField(out, "sInstance", id.sInstance);
    AppendField(out, "iInstance", std::to_string(id.iInstance));
    AppendField(out, "sApplication", id.sApplication);
    AppendField(out, "sVersion", id.sVersion);
    return out;
}

bool DecodeIdentification(const char* bytes, std::size_t count, TIdentification& id)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t at = 0;
    if (count < 3 || (p[0] << 8 | p[1]) != TIdentification::kElementNumber)
        return false;
    const unsigned fields = p[2];
    at = 3;
    TIdentification result;
    for (unsigned i = 0; i < fields; ++i) {
        if (at >= count)
            return false;
        const std::size_t nameSize = p[at++];
        // Each length is checked against the bytes still left before it is used, so at never
        // passes count and count - at cannot wrap; a body cut off anywhere fails.
        if (count - at < nameSize + 2)
            return false;
        const std::string name(bytes + at, nameSize);
        at += nameSize;
        const std::size_t valueSize = std::size_t(p[at]) << 8 | p[at + 1];
        at += 2;
        if (count - at < valueSize)
            return false;
        const std::string value(bytes + at, valueSize);
        at += valueSize;
        bool ok = true;
        if (name == "sHostName")
            result.sHostName = value;
        else if (name == "eProcess")
            ok = ToInt(value, result.eProcess);
        else if (name == "sInstance")
            result.sInstance = value;
        else if (name == "iInstance")
            ok = ToInt(value, result.iInstance);
        else if (name == "sApplication")
            result.sApplication = value;
        else if (name == "sVersion")
            result.sVersion = value;
        if (!ok)
            return false;  // unknown names are skipped: a newer peer may send more
    }
    // A failed decode returns before this, leaving the caller's record as it was.
    id = std::move(result);
    return true;
}

TIdentification OwnIdentification()
{
    const CApplicationInfo& info = CApplicationInfo::Instance();
    // eProcess is not filled here and stays 0.
    TIdentification id;
    id.sHostName = PathToBytes(info.HostName());
    id.sInstance = PathToBytes(info.InstanceName());
    id.iInstance = info.InstanceNumber();
    id.sApplication = PathToBytes(info.ApplicationName());
    id.sVersion = PathToBytes(info.VersionText());
    return id;
}

}  // namespace Qel::Ng::Connections
