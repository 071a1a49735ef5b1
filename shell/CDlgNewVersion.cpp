/*
 * Builds a modeless notice in the tooltip colours. Its two fixed texts sit as word-wrapped labels
 * above a single OK button.
 */
#include "CDlgNewVersion.h"

#include "ScreenPlacement.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QToolTip>
#include <QVBoxLayout>

namespace Ulka::Shell {

CDlgNewVersion::CDlgNewVersion(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog316"));
    KeepOnScreen(this);
    setWindowTitle(QStringLiteral("New Version"));
    setModal(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QToolTip::palette().color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, QToolTip::palette().color(QPalette::ToolTipText));
    setPalette(colours);
    // Without this, the Window colour set above would not be painted behind the labels.
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    for (const char* text : {kNewerText, kHowText}) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    // A notice ends with OK, not with Escape alone.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // Only a starting size. The height of word-wrapped labels depends on the width they are given.
    resize(360, 200);
}

}  // namespace Ulka::Shell
