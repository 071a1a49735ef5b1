/*
 * Implements the view window as a QAbstractScrollArea whose viewport is painted by CUlkaView
 * through CQtDrawing. Qt's input events are turned into calls on the view's CViewInput, on
 * CViewSelection or on the overview strip. The scroll bars only mirror the values the view stores
 * in bars_; a user's bar action becomes a view scroll action, and the bar is then set back to the
 * position the view chose. View timer ids are mapped onto QObject timers, and each timer tick goes
 * to the selection first. The dialog methods take the framework lock only around document reads
 * and view messages, never while a dialog is open.
 */
#include "CUlkaViewWnd.h"

#include "CDlgCopy.h"
#include "CDlgOpenRemote.h"
#include "CGoToTimeDlg.h"
#include "CMarksDlg.h"
#include "CQtDrawing.h"
#include "CommandTable.h"
#include "FileStatus.h"
#include "Filters.h"
#include "FrameworkLock.h"
#include "GuiThread.h"
#include "QtPath.h"
#include "RemoteOpen.h"
#include "ScreenPlacement.h"
#include "ViewCommands.h"
#include "ViewFileCommands.h"
#include "ViewInput.h"
#include "ViewMarks.h"
#include "ViewOverviewStrip.h"
#include "ViewTimeJump.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cstdio>

namespace Ulka::Shell {

using EScrollAction = CViewInput::EScrollAction;

namespace {

// Truncates toward zero, so (12.7, 3.9) becomes (12, 3).
TPoint ToPoint(const QPointF& p) { return TPoint{int(p.x()), int(p.y())}; }

// "1.2 MB": the size a user reads in a file manager.
QString SizeText(File::TPosition bytes)
{
    // One decimal in 1024-based units: 1,258,291 bytes gives 1258291 / 1048576 = 1.2, shown as
    // "1.2 MB".
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

bool IsArrow(int key) { return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down; }

}  // namespace

CUlkaViewWnd::CUlkaViewWnd(IViewSettings& settings, QWidget* parent)
    : QAbstractScrollArea(parent), settings_(settings)
{
    setObjectName(QStringLiteral("UlkaView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Qt does not erase the viewport before a paint, so the view's OnPaint must cover every pixel
    // it is given.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::ArrowCursor);
    viewport()->setMouseTracking(false);
    // Only the vertical bar is preset, with the view's fixed scroll range, until the view sets its
    // own range.
    bars_[int(EScrollBar::eVertical)] = TScrollInfo{0, CUlkaView::kScrollRange, 0, 0};

    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollAction(EScrollBar::eVertical, action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnScrollAction(EScrollBar::eHorizontal, action); });

    // The order matters: the selection is built from the view's document and input, and the view
    // asks through remoteQuestions_, which is declared before view_.
    view_ = std::make_unique<CUlkaView>(*this, settings);
    selection_ = std::make_unique<CViewSelection>(view_->Document(), *view_, view_->Input(), *this);
    // The view's commands that need a dialog call back into this window's IViewDialogs methods.
    view_->Commands().SetDialogs(this);
    view_->RemoteOpen().SetAsker(&remoteQuestions_);
}

CUlkaViewWnd::~CUlkaViewWnd()
{
    // Both are destroyed under the framework lock; the selection goes first because it holds
    // references into the view.
    CFrameworkLockGuard lock;
    selection_.reset();
    view_.reset();
}

void CUlkaViewWnd::Create(const TCommandLine& commandLine)
{
    view_->OnCreate(commandLine);
}

// ---------------------------------------------------------------- IViewWindow

TSize CUlkaViewWnd::GetClientSize()
{
    const QSize size = viewport()->size();
    return TSize{size.width(), size.height()};
}

void CUlkaViewWnd::InvalidateAll() { viewport()->update(); }

void CUlkaViewWnd::InvalidateRect(const TRect& rect)
{
    viewport()->update(QRect(rect.left, rect.top, rect.Width(), rect.Height()));
}

void CUlkaViewWnd::ScrollContents(int dx, int dy) { viewport()->scroll(dx, dy); }

void CUlkaViewWnd::SetScrollRange(EScrollBar bar, int min, int max, int page)
{
    TScrollInfo& info = bars_[int(bar)];
    info.min = min;
    // Keeps max at least min and page at least 0; re-applying the stored position then clamps it
    // into the new range.
    info.max = std::max(min, max);
    info.page = std::max(0, page);
    SetScrollPos(bar, info.pos);
}

void CUlkaViewWnd::SetScrollPos(EScrollBar bar, int pos)
{
    TScrollInfo& info = bars_[int(bar)];
    // The platform's rule: the position can reach max - page + 1.
    const int top = info.page > 0 ? std::max(info.min, info.max - info.page + 1) : info.max;
    info.pos = std::clamp(pos, info.min, top);
    QScrollBar* qbar = bar == EScrollBar::eVertical ? verticalScrollBar() : horizontalScrollBar();
    // Makes OnScrollAction ignore anything these calls emit, so the view is not told about its own
    // change.
    updatingBars_ = true;
    qbar->setRange(info.min, top);
    qbar->setPageStep(std::max(1, info.page));
    // While the user drags the thumb, the view's position does not pull it away from the mouse.
    if (!qbar->isSliderDown())
        qbar->setValue(info.pos);
    updatingBars_ = false;
}

TScrollInfo CUlkaViewWnd::GetScrollInfo(EScrollBar bar) { return bars_[int(bar)]; }

void CUlkaViewWnd::SetFocus() { setFocus(Qt::OtherFocusReason); }

void CUlkaViewWnd::SetTitle(const std::wstring& title)
{
    const QString text = PathToQString(title);
    // The frame's callback takes the title when one is set; otherwise the top-level window gets
    // it.
    if (setTitle)
        setTitle(text);
    else
        window()->setWindowTitle(text);
}

void CUlkaViewWnd::StartTimer(int id, int periodMs)
{
    // Restarting the same view id kills the old QObject timer first, so each view id has at most
    // one timer.
    StopTimer(id);
    timers_.insert(id, startTimer(periodMs));
}

void CUlkaViewWnd::StopTimer(int id)
{
    auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    killTimer(it.value());
    timers_.erase(it);
}

void CUlkaViewWnd::PostToGuiThread(std::function<void()> call) { RunOnGuiThread(this, std::move(call)); }

void CUlkaViewWnd::AddRecentFile(const std::wstring& path)
{
    if (addRecentFile)
        addRecentFile(path);
}

TSize CUlkaViewWnd::MeasureText(const TFont& font, const std::wstring& text)
{
    return CQtDrawing::Measure(CQtDrawing::MakeFont(font), text);
}

int CUlkaViewWnd::WheelScrollLines()
{
    return QApplication::wheelScrollLines();
}

// ---------------------------------------------------------------- dialogs of the view's commands

void CUlkaViewWnd::ChooseFileToOpen()
{
    const QString path = QFileDialog::getOpenFileName(
        window(), QString(), QString(), tr("Log/Trace (*.log *.trc *.act);;All Files (*)"));
    if (path.isEmpty())
        return;
    view_->OpenPath(PathFromQString(path));  // gives up a remote open still connecting
}

void CUlkaViewWnd::ChooseRemoteFile()
{
    CDlgOpenRemote dialog(settings_, window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    view_->OpenPath(dialog.Path());  // takes the framework lock; connects on a worker
}

void CUlkaViewWnd::AskForTime()
{
    CGoToTimeDlg dialog(window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The lock is taken only after the dialog has closed. When Start fails, it puts its reason in
    // why, and that reason is shown as a message.
    CFrameworkLockGuard lock;
    std::wstring why;
    if (!view_->TimeJump().Start(dialog.Text().toStdWString(), why))
        view_->ShowMessage(TMessage::Told(TMessage::kBadImage, why));
}

void CUlkaViewWnd::ChooseMark()
{
    // Read with the lock, shown without it, so that the readers go on while the list is open.
    CMarksDlg dialog(view_->Marks().List(), window());
    if (dialog.exec() != QDialog::Accepted)
        return;
    view_->Marks().GoTo(dialog.Chosen());
}

void CUlkaViewWnd::CopyMarkedLines()
{
    std::string text;
    std::wstring why;
    // The marked text is read before the lock is taken. The count then chooses the wording: 1
    // gives "Copied 1 marked line.", 3 gives "Copied 3 marked lines."
    const bool read = view_->Marks().MarkedLinesText(text, why);
    const std::size_t count = view_->Marks().Positions().size();
    CFrameworkLockGuard lock;
    if (!read)
        view_->ShowMessage(TMessage::Told(TMessage::kBadImage, why));
    else if (!CDlgCopy::PutTextOnClipboard(QByteArray::fromStdString(text)))
        view_->ShowMessage(TMessage::Told(TMessage::kBadImage, L"Unable to copy the marked lines to the clipboard"));
    else
        view_->ShowMessage(TMessage::Told(TMessage::kGoodImage, count == 1 ? std::wstring(L"Copied 1 marked line.")
                                                                           : L"Copied " + std::to_wstring(count) + L" marked lines."));
}

void CUlkaViewWnd::ConfirmDelete()
{
    std::wstring path;
    File::TPosition knownSize = 0;
    {
        // The path and the last known size are read under the lock, and the lock is released
        // before the file system is asked.
        CFrameworkLockGuard lock;
        path = view_->Document().FileName();
        knownSize = view_->Document().KnownFileSize();
    }
    // The size now, not the monitor's last look: the file may have grown since.
    const File::TFileStatus status = File::StatusOf(path);
    // A file that no longer exists falls back to the size the document knew.
    const QString file = PathToQString(path) + QStringLiteral(" (") + SizeText(status.Exists() ? status.size : knownSize) +
                         QLatin1Char(')');
    // A file is gone for good with one click: the user says so first. The box does not hold up the
    // GUI thread; its answer comes back as a signal.
    auto* question = new QMessageBox(QMessageBox::Question, QString::fromUtf8(Ulka::Resources::kDisplayName),
                                     tr("Delete %1? This cannot be undone.").arg(file),
                                     QMessageBox::Yes | QMessageBox::No, window());
    question->setObjectName(QStringLiteral("DeleteQuestion"));
    // No is both the default and the escape button, so Enter or Esc keep the file; the box deletes
    // itself once closed.
    question->setDefaultButton(QMessageBox::No);
    question->setEscapeButton(QMessageBox::No);
    question->setAttribute(Qt::WA_DeleteOnClose);
    KeepOnScreen(question);
    // The path and the text are captured by value because ConfirmDelete has returned long before
    // the answer arrives.
    connect(question, &QMessageBox::finished, this, [this, path, file](int answer) {
        if (answer != QMessageBox::Yes)
            return;
        {
            // Another file opened meanwhile is not the one the user agreed to lose.
            CFrameworkLockGuard lock;
            if (view_->Document().FileName() != path)
                return;
        }
        // On failure a modal warning is shown and no success message follows.
        if (!CViewFileCommands::Delete(view_->Document())) {
            QMessageBox::warning(window(), QString::fromUtf8(Ulka::Resources::kDisplayName),
                                 tr("Sorry, unable to delete the file"), QMessageBox::Ok);
            return;
        }
        CFrameworkLockGuard lock;
        view_->ShowMessage(TMessage::Told(TMessage::kGoodImage, (QStringLiteral("Deleted ") + file).toStdWString()));
    });
    question->open();
}

void CUlkaViewWnd::CopySelection()
{
    std::wstring path;
    File::TPosition start = 0, end = 0;
    // When CopyRange returns false nothing is copied; otherwise it has filled in the path and the
    // start and end positions.
    if (CViewFileCommands::CopyRange(view_->Document(), path, start, end))
        // Lines the filters reject are left out; the task asks on its worker, under the lock,
        // judging each line as the view decodes it.
        CDlgCopy::Run(window(), path, start, end,
                      [](const std::wstring& line) { return CFilters::Instance().Accept(line); },
                      view_->Document().Encoding());
}

// ---------------------------------------------------------------- events

bool CUlkaViewWnd::event(QEvent* event)
{
    // End belongs to the view while it has the focus, before the frame's Follow accelerator.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_End) {
            event->accept();
            // An accepted ShortcutOverride makes Qt deliver End as a key press to keyPressEvent
            // instead of firing the shortcut.
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool CUlkaViewWnd::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // The view recomputes its layout from the new viewport size, read through GetClientSize.
        view_->OnSize();
        return false;
    }
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // An empty tip hides any tooltip still shown; either way the event counts as handled.
        const std::wstring tip = view_->ToolTipAt(ToPoint(help->pos()));
        if (tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdWString(tip), viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CUlkaViewWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    CQtDrawing drawing(painter, palette());
    view_->OnPaint(drawing);
    ReportFirstFullPaint();
}

void CUlkaViewWnd::ReportFirstFullPaint()
{
    // For the start-up benchmark: one line on standard output once a paint showed a complete
    // screen (the backward read ended with lines held).
    static const bool wanted = qEnvironmentVariableIsSet("ULKA_REPORT_FULL_PAINT");
    if (!wanted || fullPaintReported_)
        return;
    CFrameworkLockGuard lock;
    // There is no report while no lines are held or the backward read is still running; a later
    // paint tries again.
    if (view_->Document().Lines().IsEmpty() || view_->Document().IsReadingBackward())
        return;
    fullPaintReported_ = true;
    std::printf("full-paint\n");
    std::fflush(stdout);
}

void CUlkaViewWnd::resizeEvent(QResizeEvent* event) { QAbstractScrollArea::resizeEvent(event); }

void CUlkaViewWnd::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Arrows are recorded before any early return, so the held set stays right even for keys
    // handled below.
    if (IsArrow(key))
        heldArrows_.insert(key);
    // Ctrl+F is swallowed even when the frame has set no find-box callback.
    if (ctrl && key == Qt::Key_F) {
        if (focusFindBox)
            focusFindBox();
        return;
    }
    // Only a plain Ctrl+A selects everything; with Alt or Shift it goes on down to the key switch.
    if (ctrl && key == Qt::Key_A && !(event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier))) {
        view_->Input().SelectAll();
        return;
    }
    CViewInput::EKey viewKey;
    switch (key) {
    case Qt::Key_PageUp: viewKey = CViewInput::EKey::ePageUp; break;
    case Qt::Key_PageDown: viewKey = CViewInput::EKey::ePageDown; break;
    case Qt::Key_Home: viewKey = CViewInput::EKey::eHome; break;
    case Qt::Key_End: viewKey = CViewInput::EKey::eEnd; break;
    case Qt::Key_Left: viewKey = CViewInput::EKey::eLeft; break;
    case Qt::Key_Up: viewKey = CViewInput::EKey::eUp; break;
    case Qt::Key_Right: viewKey = CViewInput::EKey::eRight; break;
    case Qt::Key_Down: viewKey = CViewInput::EKey::eDown; break;
    // Keys the view does not know go to the base class unchanged.
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // For example, Right pressed while Down is still held gives down and right both true.
    CViewInput::TArrowKeys held;
    held.down = heldArrows_.count(Qt::Key_Down) > 0;
    held.up = heldArrows_.count(Qt::Key_Up) > 0;
    held.left = heldArrows_.count(Qt::Key_Left) > 0;
    held.right = heldArrows_.count(Qt::Key_Right) > 0;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Shift chooses the selecting variant; any key the view does not use goes on to the base
    // class.
    if (!(shift ? view_->Input().OnShiftKeyDown(viewKey, ctrl, held) : view_->Input().OnKeyDown(viewKey, ctrl, held)))
        QAbstractScrollArea::keyPressEvent(event);
}

void CUlkaViewWnd::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat releases are skipped, so an arrow stays in the set while it repeats.
    if (!event->isAutoRepeat())
        heldArrows_.erase(event->key());
    QAbstractScrollArea::keyReleaseEvent(event);
}

void CUlkaViewWnd::focusOutEvent(QFocusEvent* event)
{
    // A key released while another window has the focus never reaches us.
    heldArrows_.clear();
    QAbstractScrollArea::focusOutEvent(event);
}

void CUlkaViewWnd::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // A purely horizontal wheel turn is left to the base class.
    if (delta.y() == 0) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // The angle delta is in eighths of a degree, so one usual notch is 120; Ctrl and Shift are
    // passed to the view as flags.
    view_->Input().OnMouseWheel(delta.y(), event->modifiers() & Qt::ControlModifier,
                        event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void CUlkaViewWnd::mousePressEvent(QMouseEvent* event)
{
    // Only the left button is handled here; others go to the base class.
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // A press on the overview strip goes to its hit and starts no selection.
    if (const TPoint point = ToPoint(event->position()); view_->OverviewStrip().Contains(point)) {
        view_->OverviewStrip().OnClick(point);
        return;
    }
    selection_->OnLButtonDown(ToPoint(event->position()), event->modifiers() & Qt::ShiftModifier);
}

void CUlkaViewWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    // The I-beam is set only once the selection reports that the drag selects, and only when it is
    // not already the cursor.
    if (selection_->OnMouseMove(ToPoint(event->position())) && viewport()->cursor().shape() != Qt::IBeamCursor)
        viewport()->setCursor(Qt::IBeamCursor);
}

void CUlkaViewWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    // The arrow cursor comes back on release whether or not a selection was made.
    viewport()->setCursor(Qt::ArrowCursor);
    selection_->OnLButtonUp(ToPoint(event->position()), event->modifiers() & Qt::ShiftModifier);
}

void CUlkaViewWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    selection_->OnLButtonDblClk(ToPoint(event->position()));
}

void CUlkaViewWnd::timerEvent(QTimerEvent* event)
{
    // This is a linear search of the map by QObject timer id. The selection gets the tick first,
    // and the view gets it only if the selection did not use it.
    for (auto it = timers_.cbegin(); it != timers_.cend(); ++it) {
        if (it.value() == event->timerId()) {
            if (!selection_->OnTimer(it.key()))
                view_->OnTimer(it.key());
            return;
        }
    }
    // Timers this window did not start for the view go to the base class.
    QAbstractScrollArea::timerEvent(event);
}

void CUlkaViewWnd::scrollContentsBy(int, int)
{
    // The view decides what is shown; a bar's value alone moves nothing.
}

void CUlkaViewWnd::OnScrollAction(EScrollBar bar, int action)
{
    // Our own SetScrollPos calls are no user action.
    if (updatingBars_)
        return;
    QScrollBar* qbar = bar == EScrollBar::eVertical ? verticalScrollBar() : horizontalScrollBar();
    EScrollAction viewAction;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: viewAction = EScrollAction::eLineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: viewAction = EScrollAction::eLineDown; break;
    case QAbstractSlider::SliderPageStepSub: viewAction = EScrollAction::ePageUp; break;
    case QAbstractSlider::SliderPageStepAdd: viewAction = EScrollAction::ePageDown; break;
    case QAbstractSlider::SliderToMinimum: viewAction = EScrollAction::eTop; break;
    case QAbstractSlider::SliderToMaximum: viewAction = EScrollAction::eBottom; break;
    case QAbstractSlider::SliderMove: viewAction = EScrollAction::eThumbTrack; break;
    // Any other slider action, such as SliderNoAction, does nothing.
    default: return;
    }
    // During a drag this is the thumb's place, which the view maps to a position for eThumbTrack.
    const int trackPos = qbar->sliderPosition();
    if (bar == EScrollBar::eVertical) {
        view_->Input().OnVScroll(viewAction, trackPos);
        // The bar shows what the view decided, not where Qt would have stepped it.
        if (viewAction != EScrollAction::eThumbTrack)
            qbar->setSliderPosition(bars_[int(bar)].pos);
    } else {
        view_->Input().OnHScroll(viewAction, trackPos);
        // The horizontal bar is always set back to the view's position, thumb tracking included.
        qbar->setSliderPosition(bars_[int(bar)].pos);
    }
}

}  // namespace Ulka::Shell
