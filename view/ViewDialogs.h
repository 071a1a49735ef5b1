#pragma once
// What four of the view's commands ask the user first, in a dialog of the window: the file to
// open, whether to delete the file, the copy's progress, the time to go to. Implemented by the
// view's window; called on the GUI thread without the framework lock, so that the readers go on
// while a dialog is open. Each takes what it needs from the view itself.

class IViewDialogs {
public:
    virtual ~IViewDialogs() = default;
    virtual void ChooseFileToOpen() = 0;
    virtual void ConfirmDelete() = 0;
    virtual void CopySelection() = 0;
    virtual void AskForTime() = 0;
};
