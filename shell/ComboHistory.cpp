#include "ComboHistory.h"

#include "CProfile.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace Ulka::Shell::ComboHistory {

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
    // One opening of the settings file for the whole list.
    QList<std::pair<QString, QVariant>> values;
    for (int i = 0; i < box.count(); ++i)
        values.append({QString::asprintf("%02d", i), box.itemText(i)});
    CProfile().SetValues(QString::fromLatin1(section), values);
}

void Load(QComboBox& box, const char* section, int maxCount, qsizetype maxText)
{
    const QList<std::pair<QString, QVariant>> stored = CProfile().GetSection(QString::fromLatin1(section));
    const int n = std::min<int>(int(stored.size()), maxCount);
    for (int i = 0; i < n; ++i) {
        const QVariant& value = stored[i].second;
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
