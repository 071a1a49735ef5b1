#include "ShownPath.h"

#include "RemotePath.h"

std::wstring ShownPath(const std::wstring& path)
{
    if (!File::IsSshUrl(path))
        return path;
    const File::TRemotePathParse parsed = File::ParseRemotePath(path);
    if (!parsed.ok || parsed.remote.port != 0)
        return path;
    return File::RemoteHostText(parsed.remote) + L":" + parsed.remote.path;
}
