/*
 * Builds the about dialog from fixed resource strings: the program icon on a row beside the
 * version text, with an OK button below it that accepts the dialog.
 */
#include "CAboutDlg.h"

#include "CommandTable.h"
#include "ScreenPlacement.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace Ulka::Shell {

CAboutDlg::CAboutDlg(const QString& versionText, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    KeepOnScreen(this);
    setWindowTitle(QString::fromUtf8(Resources::kAboutCaption));
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QString::fromUtf8(Resources::kProgramIcon)).pixmap(32, 32));
    // Replaces "%s" in the template with versionText by plain text substitution rather than printf
    // formatting, so versionText "1.2" shows "Version 1.2", and a percent sign in versionText
    // appears exactly as typed.
    auto* version = new QLabel(QString::fromUtf8(Resources::kAboutVersion).replace(QStringLiteral("%s"), versionText), this);
    version->setObjectName(QStringLiteral("control1005"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(version, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

}  // namespace Ulka::Shell
