#include "ComboHistory.h"

#include "CProfile.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace Ulka::Shell::ComboHistory {

namespace {

// The settings file as CProfile keeps it, opened once for all the values of the history.
std::unique_ptr<QSettings> Store(const char* section)
{
    auto store = std::make_unique<QSettings>(CProfile::FileName(), QSettings::IniFormat);
    store->beginGroup(QString::fromLatin1(section));
    return store;
}

}  // namespace

void Add(QComboBox& box, const QString& text, int maxCount)
{
    int found = -1;
    for (int i = 1; i < box.count() && found < 0; ++i)
        if (box.itemText(i).startsWith(text, Qt::CaseInsensitive))
            found = i;
    if (found < 0 && box.count() > 0 && box.itemText(0).startsWith(text, Qt::CaseInsensitive))
        found = 0;
    if (found != 0) {
        if (found > 0)
            box.removeItem(found);
        box.insertItem(0, text);
    }
    while (box.count() > maxCount)
        box.removeItem(box.count() - 1);
}

void Save(const QComboBox& box, const char* section)
{
    const auto store = Store(section);
    for (int i = 0; i < box.count(); ++i)
        store->setValue(QString::asprintf("%02d", i), box.itemText(i));
}

void Load(QComboBox& box, const char* section, int maxCount, qsizetype maxText)
{
    const auto store = Store(section);
    const QStringList names = store->childKeys();
    const int n = std::min<int>(int(names.size()), maxCount);
    for (int i = 0; i < n; ++i) {
        const QVariant value = store->value(names[i]);
        QString text;
        if (value.typeId() == QMetaType::QString)
            text = value.toString();
        else if (value.typeId() == QMetaType::QStringList)  // a text with commas, as INI reads it
            text = value.toStringList().join(QLatin1Char(','));
        else
            continue;
        if (text.size() > maxText)
            continue;
        if (box.findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            box.addItem(text);
    }
    box.setCurrentIndex(-1);
}

}  // namespace Ulka::Shell::ComboHistory
