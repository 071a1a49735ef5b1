#include "CFindComboButton.h"

#include "CFindComboEdit.h"
#include "CProfile.h"
#include "CommandTable.h"

#include <QStringList>

#include <algorithm>

namespace Ulka::Shell {

CFindComboButton::CFindComboButton(QWidget* parent) : QComboBox(parent), edit_(new CFindComboEdit(this))
{
    setObjectName(QStringLiteral("FindBox"));
    setEditable(true);
    setLineEdit(edit_);
    // The list changes only through AddToFindHistory; the field completes nothing by itself.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMinimumContentsLength(24);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (const char* prompt = Resources::CommandString(kCommand)) {
        const QStringList parts = QString::fromUtf8(prompt).split(QLatin1Char('\n'));
        setStatusTip(parts.value(0));
        setToolTip(parts.value(1));
    }
    connect(edit_, &CFindComboEdit::EnterPressed, this, [this] { emit CommandTriggered(kCommand); });
    LoadFindHistory();
}

std::wstring CFindComboButton::GetText() { return edit_->text().toStdWString(); }

bool CFindComboButton::HasFocus() { return edit_->hasFocus(); }

QStringList CFindComboButton::History() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void CFindComboButton::AddToFindHistory(const std::wstring& wide)
{
    if (wide.empty())
        return;
    const QString text = QString::fromStdWString(wide);
    if (wide.size() > kMaxHistoryText) {
        // Searched, but never kept: the list and the settings file stay small.
        edit_->setText(text);
        edit_->selectAll();
        return;
    }
    int found = -1;
    for (int i = 1; i < count() && found < 0; ++i)
        if (itemText(i).startsWith(text, Qt::CaseInsensitive))
            found = i;
    if (found < 0 && count() > 0 && itemText(0).startsWith(text, Qt::CaseInsensitive))
        found = 0;
    if (found != 0) {
        if (found > 0)
            removeItem(found);
        insertItem(0, text);
    }
    while (count() > kMaxHistory)
        removeItem(count() - 1);
    edit_->setText(text);
    edit_->selectAll();
    SaveFindHistory();
}

void CFindComboButton::SaveFindHistory()
{
    // Only written, never removed: the list never gets shorter than what was stored.
    QList<std::pair<QString, QVariant>> values;
    for (int i = 0; i < count(); ++i)
        values.append({QString::asprintf("%02d", i), itemText(i)});
    CProfile().SetValues(QString::fromLatin1(kSection), values);
}

void CFindComboButton::LoadFindHistory()
{
    const QList<std::pair<QString, QVariant>> stored = CProfile().GetSection(QString::fromLatin1(kSection));
    const int n = std::min<int>(int(stored.size()), kMaxHistory);
    for (int i = 0; i < n; ++i) {
        const QVariant& value = stored[i].second;
        QString text;
        if (value.typeId() == QMetaType::QString)
            text = value.toString();
        else if (value.typeId() == QMetaType::QStringList)  // a text with commas, as INI reads it
            text = value.toStringList().join(QLatin1Char(','));
        else
            continue;
        if (text.size() > qsizetype(kMaxHistoryText))
            continue;
        if (findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            addItem(text);
    }
    setCurrentIndex(-1);
    edit_->clear();
}

}  // namespace Ulka::Shell
