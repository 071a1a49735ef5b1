#pragma once
// "Go to Time" for one view: the dialog's text parsed, the engine's task started from the screen's
// top line, and its answer turned into the line to show and the message bar's message. It owns
// the one running task and stops it when a new one starts, on Stop and when it goes; the client
// hears once per task, on the task's worker with the framework lock held, never after a stop.
// Start and Stop run with the framework lock held.

#include "GoToTime.h"
#include "MessageBar.h"

#include <string>

class CViewGoToTime : private File::IGoToTime {
public:
    struct TOutcome {
        bool show = false;  // a line to bring on screen and select as a whole line
        // A byte of that line: its start, or for a last line too long to measure, its last byte.
        File::TPosition position = -1;
        File::TPosition lineStart = -1;  // -1 or lineEnd -1: unknown; the view's readers find it
        File::TPosition lineEnd = -1;
        TMessage message;
        File::EGoToTime kind = File::EGoToTime::eUnreadable;
        // The time looked for, resolved against the file, as a text the field takes again (empty
        // when it has no such form): a neighbour of the series is asked for the same moment.
        std::wstring target;
    };

    class IClient {
    public:
        virtual void OnGoToTime(const TOutcome& outcome) = 0;

    protected:
        ~IClient() = default;
    };

    explicit CViewGoToTime(IClient& client) : client_(client) {}
    ~CViewGoToTime();
    CViewGoToTime(const CViewGoToTime&) = delete;
    CViewGoToTime& operator=(const CViewGoToTime&) = delete;

    // Stops a running task, then starts one for the text on path; screenTop is the start of the
    // line at the screen's top (a time of day takes its date from there, a step starts there);
    // encoding is the decoding the file is shown with, whose units hold the stamps.
    // False, with nothing started and `why` the sentence for the user, when the text is not a time.
    bool Start(const std::wstring& path, const std::wstring& text, File::TPosition screenTop,
               File::ETextEncoding encoding, std::wstring& why);
    void Stop();
    bool Running() const { return bool(request_); }

    // The message bar's message while the task runs; its Cancel button's command stops it.
    static TMessage RunningMessage(const std::wstring& text);
    static TOutcome OutcomeOf(const File::TGoToTimeResult& result);

    static constexpr const wchar_t* kNoStamps = L"No time stamps in this file";
    static constexpr const wchar_t* kUnreadable = L"The file could not be read to look for the time";

private:
    void OnGoToTimeEnd(const File::TGoToTime* request, const File::TGoToTimeResult& result) override;

    IClient& client_;
    File::CGoToTimeHandle request_;
};
