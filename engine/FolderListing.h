#pragma once
// The names in a folder, local or on another host, for the modules that find a log's relatives
// by listing its folder (RotatedSet.h). A folder is a path prefix ending in '/' (or empty for the
// current folder); a remote one is the canonical text of a folder (RemotePath.h), listed over
// SFTP on its connection only while that is connected: listing never connects, so it never waits
// for a question to the user, and a lost connection lists nothing (with ENOTCONN).

#include <string>
#include <vector>

namespace File {

enum class EListedKind { eRegular, eOther, eAskStatus };  // eAskStatus: a link, or not told

struct TListedEntry {
    std::wstring name;
    EListedKind kind = EListedKind::eAskStatus;
};

struct TFolderListing {
    int error = 0;  // errno-style; ENOENT: the folder is not there
    std::vector<TListedEntry> entries;
};

TFolderListing ListFolder(const std::wstring& folder);

// The path of the entry `name` of folder, in the folder's spelling (canonical text when remote).
std::wstring PathInFolder(const std::wstring& folder, const std::wstring& name);

}  // namespace File
