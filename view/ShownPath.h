#pragma once
// The path as titles and menus show it: a local path as it is, a remote one (carried as
// "ssh://user@host:port/path") in the scp form the user types, "user@host:/path"; one with a
// port as its ssh:// text, since the scp form has no place for a port (and "host:2222:/path"
// would read back as a path on host).

#include <string>

std::wstring ShownPath(const std::wstring& path);
