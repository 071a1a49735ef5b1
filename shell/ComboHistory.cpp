/*
 * Keeps a combo box's history. Add reorders the entries in place, Save writes each entry's text
 * and mark under two-digit keys, and Load appends them back in stored order. The mark lives only
 * as each item's bool data, so Mark reads it the same way for entries from either path.
 */
#include "ComboHistory.h"

#include "CProfile.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace Ulka::Shell::ComboHistory {

bool Mark(const QComboBox& box, int i)
{
    // An item added without data converts to false, so it counts as unmarked.
    return box.itemData(i).toBool();
}

void Add(QComboBox& box, const QString& text, int maxCount, bool mark)
{
    int found = -1;  // by the prefix rule, among the entries of this mark
    const auto givesWay = [&](int i) { return Mark(box, i) == mark && box.itemText(i).startsWith(text, Qt::CaseInsensitive); };
    // Starting at 1 and trying entry 0 only afterwards prefers a lower entry that gives way; only
    // when the top one alone matches is found 0, and then nothing is removed or inserted.
    for (int i = 1; i < box.count() && found < 0; ++i)
        if (givesWay(i))
            found = i;
    if (found < 0 && box.count() > 0 && givesWay(0))
        found = 0;
    int twin = -1;  // just this text, with the other mark
    for (int i = 0; i < box.count() && twin < 0; ++i)
        if (Mark(box, i) != mark && box.itemText(i) == text)
            twin = i;

    if (twin == 0)
        box.setItemData(0, mark);
    // From the bottom up, so that the other index stays right.
    for (int i : {std::max(found, twin), std::min(found, twin)})
        if (i > 0)
            box.removeItem(i);
    if (found != 0 && twin != 0)
        box.insertItem(0, text, mark);
    // Cuts from the bottom, so the oldest entries are the ones dropped.
    while (box.count() > maxCount)
        box.removeItem(box.count() - 1);
}

void Save(const QComboBox& box, const char* section, const char* markSection)
{
    // One opening of the settings file for each list.
    QList<std::pair<QString, QVariant>> values;
    QList<std::pair<QString, QVariant>> marks;
    for (int i = 0; i < box.count(); ++i) {
        // Two digits with a leading zero: entry 3 is stored under "03".
        const QString key = QString::asprintf("%02d", i);
        values.append({key, box.itemText(i)});
        marks.append({key, Mark(box, i)});
    }
    CProfile().SetValues(QString::fromLatin1(section), values);
    if (markSection)
        CProfile().SetValues(QString::fromLatin1(markSection), marks);
}

void Load(QComboBox& box, const char* section, int maxCount, qsizetype maxText, const char* markSection)
{
    const QList<std::pair<QString, QVariant>> stored = CProfile().GetSection(QString::fromLatin1(section));
    QHash<QString, bool> marks;
    if (markSection)
        for (const auto& [key, value] : CProfile().GetSection(QString::fromLatin1(markSection)))
            marks.insert(key, value.toBool());
    // The count is capped before any text is skipped, so a skipped text frees no room: with
    // maxCount 2 and the first of three stored texts too long, only the second is loaded.
    const int n = std::min<int>(int(stored.size()), maxCount);
    for (int i = 0; i < n; ++i) {
        const QVariant& value = stored[i].second;
        QString text;
        // A value of any other type is passed over.
        if (value.typeId() == QMetaType::QString)
            text = value.toString();
        else if (value.typeId() == QMetaType::QStringList)  // a text with commas, as INI reads it
            text = value.toStringList().join(QLatin1Char(','));
        else
            continue;
        if (text.size() > maxText)
            continue;
        // The comparison is exact and case-sensitive, so "Error" and "error" are both kept, but a
        // second "Error" is not.
        if (box.findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            box.addItem(text, marks.value(stored[i].first, false));
    }
    box.setCurrentIndex(-1);
}

}  // namespace Ulka::Shell::ComboHistory
