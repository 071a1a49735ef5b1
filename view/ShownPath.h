#pragma once
// The path as titles and menus show it: a local path as it is, a remote one (carried as
// "ssh://user@host:port/path") in the scp form the user types, "user@host:/path", with
// ":port" after the host when one was given.

#include <string>

std::wstring ShownPath(const std::wstring& path);
