/*
 * Fills a list with one row per mark and keeps each row's start position in starts_ at the same
 * index. Activation, the Go to button and the default button all end in accept, which turns the
 * current row into Chosen before closing.
 */
#include "CMarksDlg.h"

#include "ScreenPlacement.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ulka::Shell {

CMarksDlg::CMarksDlg(const std::vector<CViewMarks::TListedMark>& marks, QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)), go_(nullptr)
{
    setObjectName(QStringLiteral("Marks"));
    KeepOnScreen(this);
    setWindowTitle(QStringLiteral("Marks"));

    list_->setObjectName(QStringLiteral("MarksList"));
    // Positions and texts line up in columns in a fixed-pitch font, as on the screen.
    list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Room for about 100 fixed-pitch characters: the 12-wide position, two spaces and the text.
    list_->setMinimumWidth(list_->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 100);
    for (const CViewMarks::TListedMark& mark : marks) {
        // The position is right-aligned in 12 characters, e.g. 4096 gives eight spaces then
        // "4096", then two spaces and the mark's text.
        list_->addItem(QStringLiteral("%1  %2").arg(qint64(mark.start), 12).arg(QString::fromStdWString(mark.text)));
        starts_.push_back(mark.start);
    }
    // Preselecting the first row lets Enter or Go to choose it without a click; with no marks
    // there is no current row.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    connect(list_, &QListWidget::itemActivated, this, [this] { accept(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    go_ = buttons->addButton(QStringLiteral("&Go to"), QDialogButtonBox::AcceptRole);
    go_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMarksDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMarksDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(buttons);
    list_->setFocus();
}

void CMarksDlg::accept()
{
    const int row = list_->currentRow();
    // With no valid row (an empty list) the dialog stays open and Chosen stays -1.
    if (row < 0 || std::size_t(row) >= starts_.size())
        return;
    chosen_ = starts_[std::size_t(row)];
    QDialog::accept();
}

}  // namespace Ulka::Shell
