#include "EndMessage.h"

#include "ViewFileProblem.h"

#include <cerrno>

using File::EEndReason;

std::optional<TMessage> EndMessage(const File::TEnd& end, const std::wstring& path)
{
    std::wstring text;
    switch (end.reason) {
    case EEndReason::eEndReached: return std::nullopt;
    // Worded as when the view opens such a file.
    case EEndReason::eCannotOpen: {
        const bool denied = end.error == EACCES || end.error == EPERM;
        text = CViewFileProblem::Describe(path, {denied ? File::EUnreadable::eDenied : File::EUnreadable::eError, end.error});
        break;
    }
    // The copy's own words for a failed read, with the file and the system's reason.
    case EEndReason::eCannotRead: text = L"Unable to read from file " + path + L": " + end.text; break;
    case EEndReason::eOutOfMemory: text = L"Out of memory while reading " + path; break;
    case EEndReason::eFileChanged: text = path + L" changed while it was being read"; break;
    case EEndReason::eNoThread: text = L"No thread could be started to read " + path; break;
    case EEndReason::eFailed:
        text = L"Reading " + path + L" failed" + (end.text.empty() ? std::wstring() : L": " + end.text);
        break;
    }
    return TMessage::Told(TMessage::kBadImage, std::move(text));
}
