/*
 * Both lookups walk RotatedSetOf's members in the order it gives and skip path itself.
 * MovedMemberOf returns the first member whose identity matches, and NewestUncompressedCopiesOf
 * returns the first count members that ParseRotatedName does not mark compressed.
 */
#include "RotatedCopy.h"

#include "RotatedName.h"
#include "RotatedSet.h"
#include "RotationFolders.h"

namespace File {

std::optional<std::wstring> MovedMemberOf(const std::wstring& path, const TFileIdentity& identity,
                                          const std::wstring& logrotateConfig)
{
    for (const std::wstring& member : RotatedSetOf(path, logrotateConfig)) {
        if (member == path)
            continue;
        const TFileStatus status = StatusOf(member);
        if (status.Exists() && status.identity == identity)
            return member;
    }
    return std::nullopt;
}

std::vector<std::wstring> NewestUncompressedCopiesOf(const std::wstring& path, std::size_t count,
                                                     const std::wstring& logrotateConfig)
{
    std::vector<std::wstring> copies;
    for (const std::wstring& member : RotatedSetOf(path, logrotateConfig)) {
        // Checked before each member, so a count of 0 gives an empty list.
        if (copies.size() == count)
            break;
        if (member != path && !ParseRotatedName(NameOf(member)).compressed)
            copies.push_back(member);
    }
    return copies;
}

}  // namespace File
