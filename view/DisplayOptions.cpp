#include "DisplayOptions.h"

namespace {

constexpr wchar_t kSection[] = L"Settings";
constexpr wchar_t kShowFilePosition[] = L"ShowFilePosition";
constexpr wchar_t kKeepSearchResultsCentered[] = L"KeepSearchResultsCentered";

}  // namespace

TDisplayOptions TDisplayOptions::Read(IViewSettings& settings)
{
    TDisplayOptions options;
    options.showFilePositions = settings.GetInt(kSection, kShowFilePosition, 0) != 0;
    options.keepSearchResultsCentered = settings.GetInt(kSection, kKeepSearchResultsCentered, 0) != 0;
    return options;
}

void TDisplayOptions::Write(IViewSettings& settings) const
{
    settings.SetInt(kSection, kShowFilePosition, showFilePositions ? 1 : 0);
    settings.SetInt(kSection, kKeepSearchResultsCentered, keepSearchResultsCentered ? 1 : 0);
}
