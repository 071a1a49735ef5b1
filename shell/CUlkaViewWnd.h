#pragma once
// The text view's window: a scroll area whose viewport the view logic paints through QPainter.
// It translates Qt's keys, wheel, mouse, scroll bars, resizes and timers into calls of
// CUlkaView, its CViewInput and CViewSelection (which take the framework lock), and carries out
// what the view asks through IViewWindow. It shows the dialogs of the view's commands that ask
// the user first (IViewDialogs); Delete asks before it removes a file.

#include "CRemoteQuestions.h"
#include "UlkaView.h"
#include "ViewDialogs.h"
#include "ViewSelection.h"
#include "ViewWindow.h"

#include <QAbstractScrollArea>
#include <QHash>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace Ulka::Shell {

class CUlkaViewWnd : public QAbstractScrollArea, public IViewWindow, private IViewDialogs {
    Q_OBJECT
public:
    CUlkaViewWnd(IViewSettings& settings, QWidget* parent = nullptr);
    ~CUlkaViewWnd() override;

    // The view's creation: title, the command line's file and switches.
    void Create(const TCommandLine& commandLine);

    CUlkaView& View() { return *view_; }
    CViewSelection& Selection() { return *selection_; }

    // Where the frame's title, the recent-file list and the find box live.
    std::function<void(const QString&)> setTitle;
    std::function<void(const std::wstring&)> addRecentFile;
    std::function<void()> focusFindBox;

    // IViewWindow
    TSize GetClientSize() override;
    void InvalidateAll() override;
    void InvalidateRect(const TRect& rect) override;
    void ScrollContents(int dx, int dy) override;
    void SetScrollRange(EScrollBar bar, int min, int max, int page) override;
    void SetScrollPos(EScrollBar bar, int pos) override;
    TScrollInfo GetScrollInfo(EScrollBar bar) override;
    void SetFocus() override;
    void SetTitle(const std::wstring& title) override;
    void StartTimer(int id, int periodMs) override;
    void StopTimer(int id) override;
    void PostToGuiThread(std::function<void()> call) override;
    void AddRecentFile(const std::wstring& path) override;
    TSize MeasureText(const TFont& font, const std::wstring& text) override;
    int WheelScrollLines() override;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // IViewDialogs
    void ChooseFileToOpen() override;
    void ChooseRemoteFile() override;
    void ConfirmDelete() override;
    void CopySelection() override;
    void AskForTime() override;
    void ChooseMark() override;
    void CopyMarkedLines() override;

    void OnScrollAction(EScrollBar bar, int action);
    void ReportFirstFullPaint();

    IViewSettings& settings_;
    CRemoteQuestions remoteQuestions_{this};  // declared before the view, which asks through it
    std::unique_ptr<CUlkaView> view_;
    std::unique_ptr<CViewSelection> selection_;
    TScrollInfo bars_[2];           // as the view set them (the platform's max, not Qt's)
    QHash<int, int> timers_;        // view timer id -> QObject timer id
    std::set<int> heldArrows_;      // Qt keys of the arrows held down now
    bool updatingBars_ = false;     // our own changes of a bar are no user action
    bool fullPaintReported_ = false;
};

}  // namespace Ulka::Shell
