#pragma once
// The "Marks" dialog: the marked lines of the file in file order, each as its start position and
// the first characters of its text. Choosing one (double-click, Enter or Go to) closes the dialog
// and leaves its position for the caller to go to. GUI thread.

#include "ViewMarks.h"

#include <QDialog>

#include <vector>

class QListWidget;
class QPushButton;

namespace Ulka::Shell {

class CMarksDlg : public QDialog {
    Q_OBJECT
public:
    CMarksDlg(const std::vector<CViewMarks::TListedMark>& marks, QWidget* parent = nullptr);

    // The chosen line's start, once the dialog was accepted.
    File::TPosition Chosen() const { return chosen_; }
    QListWidget* List() const { return list_; }
    QPushButton* GoButton() const { return go_; }

public slots:
    void accept() override;

private:
    QListWidget* list_;
    QPushButton* go_;
    std::vector<File::TPosition> starts_;  // by row
    File::TPosition chosen_ = -1;
};

}  // namespace Ulka::Shell
