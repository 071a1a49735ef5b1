/*
 * Maps each application-look command id to a Qt style name and a two-colour palette, and applies
 * that pair to the whole application. Name and Apply both resolve the id through the same linear
 * search of the look table. An unknown id gives an empty name, or a false return from Apply with
 * nothing changed. Apply sets the style before the palette.
 */
#include "CApplicationLook.h"

#include "CommandIds.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace Ulka::Shell {

using namespace Ulka::Commands;

namespace {

// One look. name is the text that Name returns, style is a QStyleFactory key, and dark switches
// window and button text to white for the enabled groups.
struct TLook {
    unsigned id;
    const char* name;
    const char* style;
    QRgb window;     // window and button faces
    QRgb highlight;  // selection and menu highlight
    bool dark;
};

// Office 2007's "current style" is its blue one.
const TLook kLooks[] = {
    {ID_VIEW_APPLOOK_WIN_2000, "Windows 2000", "Windows", qRgb(212, 208, 200), qRgb(10, 36, 106), false},
    {ID_VIEW_APPLOOK_OFF_XP, "Office XP", "Fusion", qRgb(238, 237, 235), qRgb(182, 189, 210), false},
    {ID_VIEW_APPLOOK_WIN_XP, "Windows XP", "Fusion", qRgb(236, 233, 216), qRgb(49, 106, 197), false},
    {ID_VIEW_APPLOOK_OFF_2003, "Office 2003", "Fusion", qRgb(196, 218, 250), qRgb(255, 192, 111), false},
    {ID_VIEW_APPLOOK_VS_2005, "Visual Studio 2005", "Fusion", qRgb(236, 233, 216), qRgb(193, 210, 238), false},
    {ID_VIEW_APPLOOK_VS_2008, "Visual Studio 2008", "Fusion", qRgb(233, 236, 238), qRgb(51, 153, 255), false},
    {211, "Office 2007", "Fusion", qRgb(214, 228, 245), qRgb(255, 213, 140), false},
    {212, "Office 2007", "Fusion", qRgb(214, 228, 245), qRgb(255, 213, 140), false},
    {213, "Office 2007", "Fusion", qRgb(214, 228, 245), qRgb(255, 213, 140), false},
    {214, "Office 2007", "Fusion", qRgb(214, 228, 245), qRgb(255, 213, 140), false},
    {ID_VIEW_APPLOOK_OFF_2007_BLUE, "Office 2007 Blue", "Fusion", qRgb(214, 228, 245), qRgb(255, 213, 140), false},
    {ID_VIEW_APPLOOK_OFF_2007_BLACK, "Office 2007 Black", "Fusion", qRgb(83, 83, 83), qRgb(255, 213, 140), true},
    {ID_VIEW_APPLOOK_OFF_2007_SILVER, "Office 2007 Silver", "Fusion", qRgb(221, 224, 229), qRgb(255, 213, 140), false},
    {ID_VIEW_APPLOOK_OFF_2007_AQUA, "Office 2007 Aqua", "Fusion", qRgb(208, 222, 236), qRgb(255, 213, 140), false},
    {ID_VIEW_APPLOOK_WINDOWS_7, "Windows 7", "Fusion", qRgb(240, 240, 240), qRgb(51, 153, 255), false},
};

// Returns the first entry with a matching id, or nullptr. Ids 211 to 214 are found too, carrying
// the name "Office 2007" and the blue style's colours.
const TLook* Find(unsigned id)
{
    for (const TLook& look : kLooks)
        if (look.id == id)
            return &look;
    return nullptr;
}

QPalette PaletteOf(const TLook& look)
{
    // QPalette(face, face) uses the look's colour as both button and window colour and derives the
    // remaining roles from it.
    const QColor face(look.window);
    QPalette pal(face, face);
    // The text area keeps the system's white window and black text in every look; only the
    // frame, its bars and the selection take the look's colours. Texts are set for the enabled
    // groups only: disabled menu items and buttons keep the palette's greyed text.
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Highlight, QColor(look.highlight));
    // Chooses the selected-text colour by the highlight's grey level. qRgb(10, 36, 106) has grey
    // 38, below 128, so it gets white text; qRgb(255, 213, 140) has grey 216, so it gets black
    // text.
    pal.setColor(QPalette::HighlightedText, qGray(look.highlight) < 128 ? Qt::white : Qt::black);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Text, Qt::black);
        if (look.dark) {
            pal.setColor(group, QPalette::WindowText, Qt::white);
            pal.setColor(group, QPalette::ButtonText, Qt::white);
        }
    }
    return pal;
}

}  // namespace

QString CApplicationLook::Name(unsigned look)
{
    const TLook* found = Find(look);
    return found ? QString::fromLatin1(found->name) : QString();
}

bool CApplicationLook::Apply(unsigned look)
{
    const TLook* found = Find(look);
    if (!found)
        return false;
    // If QStyleFactory does not know the style name, it returns nullptr; the current style then
    // stays, and the palette is still applied.
    if (QStyle* style = QStyleFactory::create(QString::fromLatin1(found->style)))
        QApplication::setStyle(style);
    QApplication::setPalette(PaletteOf(*found));
    return true;
}

}  // namespace Ulka::Shell
