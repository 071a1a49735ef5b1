/*
 * Joins a CFindComboEdit field to an editable QComboBox whose list is the find history, loaded
 * once in the constructor through ComboHistory. Enter in the field becomes
 * CommandTriggered(kCommand). A choice from the list becomes EntryChosen with that entry's regex
 * mark, and it counts only while listClosing_ is set, which hidePopup does for a single turn of
 * the event loop. AddToFindHistory is the only method here that adds entries, and it saves the
 * whole history after each one it keeps.
 */
#include "CFindComboButton.h"

#include "CFindComboEdit.h"
#include "ComboHistory.h"
#include "CommandTable.h"

#include <QStringList>
#include <QTimer>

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
    // The part before the first line break becomes the status tip and the part after it the
    // tooltip; QStringList::value gives an empty text for a missing part, so a prompt without a
    // line break leaves the tooltip empty.
    if (const char* prompt = Resources::CommandString(kCommand)) {
        const QStringList parts = QString::fromUtf8(prompt).split(QLatin1Char('\n'));
        setStatusTip(parts.value(0));
        setToolTip(parts.value(1));
    }
    connect(edit_, &CFindComboEdit::EnterPressed, this, [this] { emit CommandTriggered(kCommand); });
    // Only the user's choice from the list: a text typed to equal an entry leaves the switch as
    // it is.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (listClosing_ && index >= 0)
            emit EntryChosen(ComboHistory::Mark(*this, index));
    });
    LoadFindHistory();
}

void CFindComboButton::hidePopup()
{
    listClosing_ = true;
    QComboBox::hidePopup();
    // A zero-interval single shot runs after the events already queued, so an activated caused by
    // closing the list still sees the flag, while a later one, such as one from a lost focus, does
    // not.
    QTimer::singleShot(0, this, [this] { listClosing_ = false; });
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

QList<bool> CFindComboButton::RegexMarks() const
{
    QList<bool> marks;
    for (int i = 0; i < count(); ++i)
        marks << ComboHistory::Mark(*this, i);
    return marks;
}

void CFindComboButton::AddToFindHistory(const std::wstring& wide, bool regex)
{
    if (wide.empty())
        return;
    const QString text = QString::fromStdWString(wide);
    // The limit counts wchar_t units of the wide string, not QString characters.
    if (wide.size() > kMaxHistoryText) {
        // Searched, but never kept: the list and the settings file stay small.
        edit_->setText(text);
        edit_->selectAll();
        return;
    }
    // The field is set after Add, so it ends up holding the searched text; selecting it all lets
    // the next typing replace it.
    ComboHistory::Add(*this, text, kMaxHistory, regex);
    edit_->setText(text);
    edit_->selectAll();
    SaveFindHistory();
}

void CFindComboButton::SaveFindHistory() { ComboHistory::Save(*this, kSection, kRegexSection); }

void CFindComboButton::LoadFindHistory()
{
    // Load gets the same length limit that AddToFindHistory applies before it keeps a text.
    ComboHistory::Load(*this, kSection, kMaxHistory, qsizetype(kMaxHistoryText), kRegexSection);
    // The field starts empty, whatever Load left in it.
    edit_->clear();
}

}  // namespace Ulka::Shell
