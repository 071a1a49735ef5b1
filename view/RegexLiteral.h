#pragma once
// A text turned into a regular expression that matches exactly that text: the characters that
// mean something in the expression syntax get a backslash, and control characters are written as
// \xHH, since the block scanner takes its expression as a C string and a NUL would end it there.
// Every other character stands for itself, so the expression is compiled for any encoding just
// as the text would be searched. No Qt.

#include <string>

std::wstring RegexLiteral(const std::wstring& text);
