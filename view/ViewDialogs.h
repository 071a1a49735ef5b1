#pragma once
// What the view's commands ask of the window first, in a dialog or on its clipboard: the file to
// open (here or on another machine), whether to delete the file, the copy's progress, the time to go to, the mark to go to, and
// the marked lines put on the clipboard. Implemented by the
// view's window; called on the GUI thread without the framework lock, so that the readers go on
// while a dialog is open. Each takes what it needs from the view itself.

class IViewDialogs {
public:
    virtual ~IViewDialogs() = default;
    virtual void ChooseFileToOpen() = 0;
    // A file on another machine: its host, user, port and path.
    virtual void ChooseRemoteFile() = 0;
    virtual void ConfirmDelete() = 0;
    virtual void CopySelection() = 0;
    virtual void AskForTime() = 0;
    virtual void ChooseMark() = 0;
    virtual void CopyMarkedLines() = 0;
};
