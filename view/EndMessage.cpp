#include "EndMessage.h"

using File::EEndReason;

std::optional<TMessage> EndMessage(const File::TEnd& end, const std::wstring& path)
{
    std::wstring text;
    switch (end.reason) {
    case EEndReason::eEndReached: return std::nullopt;
    case EEndReason::eCannotOpen: text = L"Cannot open " + path + L": " + end.text; break;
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
