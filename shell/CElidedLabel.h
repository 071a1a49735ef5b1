#pragma once
// A one-line label that shows its text cut in the middle with "…" to the width it is given, so
// that a text of any length (a search text of a million characters) never makes its window
// wider: its size hints do not depend on the text. Line breaks show as blanks; the tooltip holds
// the head of a cut text. GUI thread only.

#include <QLabel>

namespace Ulka::Shell {

class CElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit CElidedLabel(QWidget* parent = nullptr);

    // The whole text; what is shown is cut to the label's width now and after every resize.
    void SetFullText(const QString& text);
    const QString& FullText() const { return fullText_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString fullText_;
};

}  // namespace Ulka::Shell
