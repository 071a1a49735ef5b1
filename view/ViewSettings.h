#pragma once
// Integer and string settings by section and name, per user: the view reads "Settings" values
// and writes the ones its commands change, and keeps the lines marked in each file ("Marks").
// The shell implements it over its settings file; tests over a map or a real temporary file.

#include <string>

class IViewSettings {
public:
    virtual ~IViewSettings() = default;

    // The stored value, or defaultValue when it is absent or not a number.
    virtual int GetInt(const std::wstring& section, const std::wstring& name, int defaultValue) = 0;
    virtual void SetInt(const std::wstring& section, const std::wstring& name, int value) = 0;
    // The stored text, or an empty one when it is absent; setting an empty text removes the value.
    virtual std::wstring GetString(const std::wstring& section, const std::wstring& name) = 0;
    virtual void SetString(const std::wstring& section, const std::wstring& name, const std::wstring& value) = 0;
};
