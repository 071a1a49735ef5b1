#pragma once
// Why an engine task ended, handed to its client's end callback: the task's work is done, or it
// stopped early for a reason the user can be told. Every task (the readers, the search, going to
// a time, the copy) ends with one of these; a client that was cancelled hears nothing.

#include "ByteSource.h"

#include <exception>
#include <new>
#include <string>

namespace File {

enum class EEndReason {
    eEndReached,   // the work is done (the end or start of the file, no further match)
    eCannotOpen,   // the file could not be opened; error and text say why
    eCannotRead,   // a read failed after the file was opened; error and text say why
    eOutOfMemory,  // a buffer could not be allocated
    eFileChanged,  // the file shrank, vanished or was replaced under the task
    eNoThread,     // no worker thread could be had to run the task
    eFailed,       // the task failed unexpectedly; text holds what it said
};

struct TEnd {
    EEndReason reason = EEndReason::eEndReached;
    int error = 0;      // errno for eCannotOpen and eCannotRead, else 0
    std::wstring text;  // the system's words for error, or the failure's own

    bool Reached() const { return reason == EEndReason::eEndReached; }

    static TEnd Of(EEndReason reason) { return TEnd{reason, 0, {}}; }
    static TEnd CannotOpen(const TSourceError& failure) { return {EEndReason::eCannotOpen, failure.error, failure.text}; }
    static TEnd CannotRead(int error) { return {EEndReason::eCannotRead, error, ErrorText(error)}; }
    // what: the exception's own words, as bytes.
    static TEnd Failed(const char* what);
};

// Runs a task's work, which returns its end (or an optional end: none when cancelled), and turns
// what the work throws into the end a client can be told: a refused allocation into
// eOutOfMemory, anything else into eFailed. The worker and the process live on.
template <class TWork>
auto RunToEnd(TWork&& work) -> decltype(work())
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return TEnd::Of(EEndReason::eOutOfMemory);
    } catch (const std::exception& failure) {
        return TEnd::Failed(failure.what());
    } catch (...) {
        return TEnd::Failed("");
    }
}

}  // namespace File
