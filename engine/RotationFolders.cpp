#include "RotationFolders.h"

#include "PathString.h"

#include <filesystem>
#include <optional>

namespace File {

namespace {

// The absolute, lexically normal form of a folder, without a trailing '/' (but "/" itself).
std::wstring AbsoluteFolder(const std::wstring& folder)
{
    std::error_code ignored;
    std::filesystem::path path(Qel::Ng::PathToBytes(folder.empty() ? L"." : folder));
    path = std::filesystem::absolute(path, ignored).lexically_normal();
    std::string bytes = path.native();
    while (bytes.size() > 1 && bytes.back() == '/')
        bytes.pop_back();
    return Qel::Ng::PathFromBytes(bytes);
}

std::wstring Normal(const std::wstring& path)
{
    std::string bytes = std::filesystem::path(Qel::Ng::PathToBytes(path)).lexically_normal().native();
    while (bytes.size() > 1 && bytes.back() == '/')
        bytes.pop_back();
    return Qel::Ng::PathFromBytes(bytes);
}

std::wstring AsFolder(std::wstring path)
{
    if (!path.empty() && path.back() != L'/')
        path += L'/';
    return path;
}

std::wstring Join(const std::wstring& folder, const std::wstring& name)
{
    return folder == L"/" ? folder + name : folder + L'/' + name;
}

// Empty for none, and for an olddir that leads back to the live folder ("olddir ."), whose
// copies would otherwise be listed twice under two spellings.
std::wstring OldFolder(const std::wstring& liveFolder, const std::wstring& oldDir)
{
    if (oldDir.empty())
        return {};
    const std::wstring old = AsFolder(oldDir.front() == L'/' ? oldDir : liveFolder + oldDir);
    return AbsoluteFolder(old) == AbsoluteFolder(liveFolder) ? std::wstring() : old;
}

// The folder (absolute) whose copies a relative olddir puts into `folder` (absolute).
std::optional<std::wstring> FolderBelow(const std::wstring& folder, const std::wstring& relativeOldDir)
{
    const std::wstring tail = L'/' + Normal(relativeOldDir);
    if (folder.size() <= tail.size() || !folder.ends_with(tail))
        return std::nullopt;
    const std::wstring live = folder.substr(0, folder.size() - tail.size());
    return live.empty() ? L"/" : live;
}

// The live folder (absolute) whose copies a block moves into `folder` (absolute), if any.
std::optional<std::wstring> LiveFolderBehind(const std::wstring& folder, const std::wstring& liveName,
                                             const TLogrotateBlock& block)
{
    if (block.oldDir.empty())
        return std::nullopt;
    for (const std::wstring& pattern : block.patterns) {
        std::optional<std::wstring> live;
        if (block.oldDir.front() == L'/') {
            const std::size_t slash = pattern.rfind(L'/');
            if (Normal(block.oldDir) != folder || slash == std::wstring::npos)
                continue;
            live = slash == 0 ? L"/" : pattern.substr(0, slash);
            if (live->find_first_of(L"*?[") != std::wstring::npos)
                continue;  // the live folder would have to be searched for
        } else {
            live = FolderBelow(folder, block.oldDir);
        }
        if (live && LogrotatePatternMatches(pattern, Join(*live, liveName)))
            return live;
    }
    return std::nullopt;
}

}  // namespace

std::wstring FolderOf(const std::wstring& path)
{
    const std::size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring NameOf(const std::wstring& path)
{
    const std::size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

TRotationFolders RotationFoldersOf(const std::wstring& folder, const TRotatedName& name,
                                   const TLogrotateConfig& config)
{
    const std::wstring absolute = AbsoluteFolder(folder);
    const std::wstring livePath = Join(absolute, name.live);
    for (const TLogrotateBlock& block : config.blocks) {
        for (const std::wstring& pattern : block.patterns) {
            if (LogrotatePatternMatches(pattern, livePath))
                return {folder, OldFolder(folder, block.oldDir)};
        }
    }
    if (name.kind != ERotatedKind::eLive) {
        for (const TLogrotateBlock& block : config.blocks) {
            if (const auto live = LiveFolderBehind(absolute, name.live, block))
                return {AsFolder(*live), folder};
        }
        // The global olddir of a log no block names: only a relative one tells where it came from.
        const std::wstring& global = config.globalOldDir;
        if (!global.empty() && global.front() != L'/') {
            if (const auto live = FolderBelow(absolute, global))
                return {AsFolder(*live), folder};
        }
    }
    return {folder, OldFolder(folder, config.globalOldDir)};
}

}  // namespace File
