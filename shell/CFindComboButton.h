#pragma once
// The find box on the toolbar: an editable combo box whose list is the find history, at most 100
// texts with the most recent at the top, kept in the settings under "FindHistory" as "00".."99"
// (loaded once when the box is made, saved after every change), each with its mark of a regular
// expression under "FindHistoryRegex" by the same keys (a history saved without them loads as
// plain texts). Enter in its edit field asks for command 32776; picking an entry from the list
// puts it into the field and tells its mark, which the frame gives to the view's switch. GUI
// thread only.

#include "ViewFindBox.h"

#include <QComboBox>

namespace Ulka::Shell {

class CFindComboEdit;

class CFindComboButton : public QComboBox, public IFindBox {
    Q_OBJECT
public:
    static constexpr unsigned kCommand = 32776;
    static constexpr int kMaxHistory = 100;

    // Creates the edit field and loads the history (the platform's CreateEdit).
    explicit CFindComboButton(QWidget* parent = nullptr);

    // IFindBox
    std::wstring GetText() override;
    bool HasFocus() override;
    // An entry that begins with the text (ignoring case; the second entry is tried first, the top
    // one last) gives way to it at the top, unless it is the top one; then the list is cut to 100.
    // A text over kMaxHistoryText characters only goes into the edit field. A text is listed once,
    // with the mark it was last searched with (ComboHistory::Add).
    void AddToFindHistory(const std::wstring& text, bool regex) override;

    void SaveFindHistory();
    // Closing the list marks the turn of the event loop in which the user's choice, if any,
    // arrives (QComboBox says "activated" also when the field loses the focus holding an
    // entry's text, which is no choice).
    void hidePopup() override;
    CFindComboEdit* Edit() const { return edit_; }
    QStringList History() const;
    // Each entry's mark, top first.
    QList<bool> RegexMarks() const;

    static constexpr const char* kSection = "FindHistory";
    static constexpr const char* kRegexSection = "FindHistoryRegex";

signals:
    // The find box's command, routed by the frame like a menu command.
    void CommandTriggered(unsigned id);
    // The user chose an entry of the list; regex: its mark.
    void EntryChosen(bool regex);

private:
    void LoadFindHistory();

    CFindComboEdit* edit_;
    bool listClosing_ = false;  // hidePopup ran in this turn of the event loop
};

}  // namespace Ulka::Shell
