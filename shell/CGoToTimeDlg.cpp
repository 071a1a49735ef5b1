#include "CGoToTimeDlg.h"

#include "ComboHistory.h"
#include "ScreenPlacement.h"
#include "TimeQuery.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace Ulka::Shell {

CGoToTimeDlg::CGoToTimeDlg(QWidget* parent)
    : QDialog(parent), field_(new QComboBox(this)), error_(new QLabel(this)), ok_(nullptr)
{
    setObjectName(QStringLiteral("GoToTime"));
    KeepOnScreen(this);
    setWindowTitle(QStringLiteral("Go to Time"));

    auto* prompt = new QLabel(QStringLiteral("&Time (2024-03-01 10:42:00.000, 10:42 or -10m):"), this);
    field_->setObjectName(QStringLiteral("GoToTimeField"));
    field_->setEditable(true);
    // The list changes only when a time is accepted; the field completes nothing by itself.
    field_->setInsertPolicy(QComboBox::NoInsert);
    field_->setCompleter(nullptr);
    field_->setMinimumContentsLength(24);
    prompt->setBuddy(field_);
    ComboHistory::Load(*field_, kSection, kMaxHistory, kMaxText);
    field_->clearEditText();

    error_->setObjectName(QStringLiteral("GoToTimeError"));
    error_->setWordWrap(true);
    // The colour the style gives hints: it stands out from the dialog's face in every look, where
    // the bright text of a palette is white.
    error_->setForegroundRole(QPalette::PlaceholderText);
    error_->hide();
    // A changed text is a new question: the old reason no longer applies.
    connect(field_, &QComboBox::editTextChanged, this, [this] {
        error_->clear();
        error_->hide();
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGoToTimeDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGoToTimeDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(field_);
    layout->addWidget(error_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    field_->setFocus();
}

QStringList CGoToTimeDlg::History() const
{
    QStringList items;
    for (int i = 0; i < field_->count(); ++i)
        items << field_->itemText(i);
    return items;
}

void CGoToTimeDlg::accept()
{
    const QString text = field_->currentText().trimmed();
    File::TTimeQuery query;
    std::wstring why;
    if (!File::ParseTimeQuery(text.toStdWString(), query, why)) {
        error_->setText(QString::fromStdWString(why));
        error_->show();
        field_->lineEdit()->selectAll();
        field_->setFocus();
        return;
    }
    text_ = text;
    ComboHistory::Add(*field_, text, kMaxHistory);
    ComboHistory::Save(*field_, kSection);
    QDialog::accept();
}

}  // namespace Ulka::Shell
