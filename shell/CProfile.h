#pragma once
// The per-user settings file ("Qelcorp"/"Ulka": $XDG_CONFIG_HOME/Qelcorp/Ulka.conf) with the
// registry-style access the viewer uses: integers, strings and binary records by section and
// name. Missing or malformed values answer the caller's default. Section names may hold '\'
// (the registry's separator); it and '/' never reach the file as separators of their own.

#include "ViewSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <string>
#include <utility>

namespace Ulka::Shell {

class CProfile : public IViewSettings {
public:
    int GetInt(const std::wstring& section, const std::wstring& name, int defaultValue) override;
    void SetInt(const std::wstring& section, const std::wstring& name, int value) override;
    std::wstring GetString(const std::wstring& section, const std::wstring& name) override;
    void SetString(const std::wstring& section, const std::wstring& name, const std::wstring& value) override;

    QVariant GetValue(const QString& section, const QString& name);
    void SetValue(const QString& section, const QString& name, const QVariant& value);
    void Remove(const QString& section, const QString& name);
    // Every name of a section with its value, and several values written at once: each opens the
    // file once, however many values there are.
    QList<std::pair<QString, QVariant>> GetSection(const QString& section);
    void SetValues(const QString& section, const QList<std::pair<QString, QVariant>>& values);
    // The section holds these values and no others afterwards; one opening of the file.
    void SetSection(const QString& section, const QList<std::pair<QString, QVariant>>& values);
    int GetInt(const QString& section, const QString& name, int defaultValue);
    void SetInt(const QString& section, const QString& name, int value);
    std::optional<QByteArray> GetBinary(const QString& section, const QString& name);
    void SetBinary(const QString& section, const QString& name, const QByteArray& value);

    // The section for a file's window placement: "WindowPlacement\" + the path with every
    // separator replaced by '_'.
    static QString WindowPlacementSection(const std::wstring& path);
    // Where the file lives (for diagnostics and tests).
    static QString FileName();

private:
    static QString Key(const QString& section, const QString& name);
};

}  // namespace Ulka::Shell
