#pragma once
// The find box on the toolbar: an editable combo box whose list is the find history, at most 100
// texts with the most recent at the top, kept in the settings under "FindHistory" as "00".."99"
// (loaded once when the box is made, saved after every change). Enter in its edit field asks for
// command 32776; picking an entry from the list only puts it into the field. GUI thread only.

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
    // A text over kMaxHistoryText characters only goes into the edit field.
    void AddToFindHistory(const std::wstring& text) override;

    void SaveFindHistory();
    CFindComboEdit* Edit() const { return edit_; }
    QStringList History() const;

    static constexpr const char* kSection = "FindHistory";

signals:
    // The find box's command, routed by the frame like a menu command.
    void CommandTriggered(unsigned id);

private:
    void LoadFindHistory();

    CFindComboEdit* edit_;
};

}  // namespace Ulka::Shell
