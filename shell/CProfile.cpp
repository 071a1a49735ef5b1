/*
 * Every call opens the per-user native settings store afresh through Store, turns the
 * registry-style section into a QSettings group path and reads or writes under it. Nothing is
 * cached between calls. Each single-value call opens the store once, and the section calls open it
 * once for all their values. Missing or unparsable integers fall back to the caller's default, and
 * an empty string removes its name instead of storing it.
 */
#include "CProfile.h"

#include "CommandTable.h"
#include "PathString.h"

#include <QSettings>

namespace Ulka::Shell {

namespace {

// A new QSettings for each call, under the organisation and application names of the resources;
// its writes are flushed when it goes out of scope.
QSettings Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, Resources::kRegistryKey,
                     Resources::kApplicationName);
}

// QSettings takes '/' and '\' as group separators; a registry section keeps its '\' levels.
QString GroupPath(const QString& section)
{
    // E.g. "Settings\View" becomes the group "Settings/View", two levels deep, so both separators
    // give the same group.
    QString group = section;
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return group;
}

}  // namespace

QString CProfile::Key(const QString& section, const QString& name)
{
    // E.g. section "Settings\View" and name "Font" give the key "Settings/View/Font".
    return GroupPath(section) + QLatin1Char('/') + name;
}

QString CProfile::FileName() { return Store().fileName(); }

QVariant CProfile::GetValue(const QString& section, const QString& name) { return Store().value(Key(section, name)); }

void CProfile::SetValue(const QString& section, const QString& name, const QVariant& value)
{
    Store().setValue(Key(section, name), value);
}

void CProfile::Remove(const QString& section, const QString& name) { Store().remove(Key(section, name)); }

QList<std::pair<QString, QVariant>> CProfile::GetSection(const QString& section)
{
    QSettings store = Store();
    store.beginGroup(GroupPath(section));
    QList<std::pair<QString, QVariant>> values;
    for (const QString& name : store.childKeys())
        values.append({name, store.value(name)});
    return values;
}

void CProfile::SetValues(const QString& section, const QList<std::pair<QString, QVariant>>& values)
{
    QSettings store = Store();
    store.beginGroup(GroupPath(section));
    for (const auto& [name, value] : values)
        store.setValue(name, value);
}

void CProfile::SetSection(const QString& section, const QList<std::pair<QString, QVariant>>& values)
{
    QSettings store = Store();
    store.beginGroup(GroupPath(section));
    // Cleared before the writes, so names missing from values are gone afterwards while the store
    // is still opened only once.
    store.remove(QString());  // every value of the group
    for (const auto& [name, value] : values)
        store.setValue(name, value);
}

int CProfile::GetInt(const QString& section, const QString& name, int defaultValue)
{
    const QVariant v = GetValue(section, name);
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    // Read through its text and trimmed: a stored " 42 " gives 42, "abc" gives the default, and an
    // int stored natively converts through its text too.
    const int value = v.toString().trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

void CProfile::SetInt(const QString& section, const QString& name, int value) { SetValue(section, name, value); }

int CProfile::GetInt(const std::wstring& section, const std::wstring& name, int defaultValue)
{
    return GetInt(QString::fromStdWString(section), QString::fromStdWString(name), defaultValue);
}

void CProfile::SetInt(const std::wstring& section, const std::wstring& name, int value)
{
    SetInt(QString::fromStdWString(section), QString::fromStdWString(name), value);
}

std::wstring CProfile::GetString(const std::wstring& section, const std::wstring& name)
{
    const QVariant v = GetValue(QString::fromStdWString(section), QString::fromStdWString(name));
    return v.isValid() ? v.toString().toStdWString() : std::wstring();
}

void CProfile::SetString(const std::wstring& section, const std::wstring& name, const std::wstring& value)
{
    // An empty string removes the name, so GetString afterwards answers an empty string just as it
    // does for a missing value.
    if (value.empty())
        Remove(QString::fromStdWString(section), QString::fromStdWString(name));
    else
        SetValue(QString::fromStdWString(section), QString::fromStdWString(name), QString::fromStdWString(value));
}

std::optional<QByteArray> CProfile::GetBinary(const QString& section, const QString& name)
{
    const QVariant v = GetValue(section, name);
    // Only a value stored as bytes counts; a string under the same name answers nullopt.
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

void CProfile::SetBinary(const QString& section, const QString& name, const QByteArray& value)
{
    SetValue(section, name, value);
}

QString CProfile::WindowPlacementSection(const std::wstring& path)
{
    // The bytes of the name, so that names that are not UTF-8 still get a section of their own.
    QString flat = QString::fromUtf8(QByteArray::fromStdString(Qel::Ng::PathToBytes(path)));
    // Flattening the separators keeps the path at one group level: "/home/u/a.log" becomes
    // "WindowPlacement\_home_u_a.log", which GroupPath then turns into
    // "WindowPlacement/_home_u_a.log".
    flat.replace(QLatin1Char('/'), QLatin1Char('_'));
    flat.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QStringLiteral("WindowPlacement\\") + flat;
}

}  // namespace Ulka::Shell
