/*
 * Reads the display options from the settings, replacing values out of range by defaults, and
 * writes back only the four options the user toggles.
 */
#include "DisplayOptions.h"

namespace {

constexpr wchar_t kSection[] = L"Settings";
constexpr wchar_t kShowFilePosition[] = L"ShowFilePosition";
constexpr wchar_t kKeepSearchResultsCentered[] = L"KeepSearchResultsCentered";
constexpr wchar_t kEncoding[] = L"Encoding";
constexpr wchar_t kTabWidth[] = L"TabWidth";
constexpr wchar_t kShowOverviewStrip[] = L"ShowOverviewStrip";
constexpr wchar_t kOverviewStripWidth[] = L"OverviewStripWidth";

}  // namespace

// eAutomatic asks for eUtf8; only eBytes asks for bytes.
File::ETextEncoding EncodingFor(EEncodingChoice choice)
{
    return choice == EEncodingChoice::eBytes ? File::ETextEncoding::eBytes : File::ETextEncoding::eUtf8;
}

const wchar_t* EncodingName(File::ETextEncoding encoding)
{
    switch (encoding) {
    case File::ETextEncoding::eBytes: return L"Bytes";
    case File::ETextEncoding::eUtf8: return L"UTF-8";
    case File::ETextEncoding::eUtf16Le: return L"UTF-16 LE";
    case File::ETextEncoding::eUtf16Be: return L"UTF-16 BE";
    }
    // Reached only for a value outside the four named encodings.
    return L"";
}

TDisplayOptions TDisplayOptions::Read(IViewSettings& settings)
{
    TDisplayOptions options;
    options.showFilePositions = settings.GetInt(kSection, kShowFilePosition, 0) != 0;
    options.keepSearchResultsCentered = settings.GetInt(kSection, kKeepSearchResultsCentered, 0) != 0;
    // Only a stored 1 means bytes; 0 or any other number, such as 7, means automatic.
    options.encoding = settings.GetInt(kSection, kEncoding, 0) == 1 ? EEncodingChoice::eBytes : EEncodingChoice::eAutomatic;
    const int tabWidth = settings.GetInt(kSection, kTabWidth, kDefaultTabWidth);
    // A stored width outside kMinTabWidth to kMaxTabWidth, or none, gives kDefaultTabWidth.
    options.tabWidth = tabWidth >= kMinTabWidth && tabWidth <= kMaxTabWidth ? tabWidth : kDefaultTabWidth;
    // Default 1: the strip shows when nothing is stored.
    options.showOverviewStrip = settings.GetInt(kSection, kShowOverviewStrip, 1) != 0;
    const int stripWidth = settings.GetInt(kSection, kOverviewStripWidth, kDefaultOverviewStripWidth);
    // A stored 1 or 100 gives 12; 2 to 64 are kept as stored.
    options.overviewStripWidth = stripWidth >= kMinOverviewStripWidth && stripWidth <= kMaxOverviewStripWidth
                                     ? stripWidth
                                     : kDefaultOverviewStripWidth;
    return options;
}

void TDisplayOptions::Write(IViewSettings& settings) const
{
    // The tab width and the strip's width are never written, so values set by hand in the settings
    // file are kept.
    settings.SetInt(kSection, kShowFilePosition, showFilePositions ? 1 : 0);
    settings.SetInt(kSection, kKeepSearchResultsCentered, keepSearchResultsCentered ? 1 : 0);
    // A stored 7 read as automatic is written back as 0.
    settings.SetInt(kSection, kEncoding, encoding == EEncodingChoice::eBytes ? 1 : 0);
    settings.SetInt(kSection, kShowOverviewStrip, showOverviewStrip ? 1 : 0);
}
