// Build tool: writes FOLDER/ulka.desktop (starting PROGRAM) and FOLDER/ulka-mime.xml for the
// Debian package. Usage: ulka-desktop-files FOLDER PROGRAM

#include "FileTypeAccess.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: ulka-desktop-files FOLDER PROGRAM\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    std::ofstream(folder + "/" + Ulka::Update::kDesktopEntryName, std::ios::binary)
        << Ulka::Update::DesktopEntryText(argv[2]);
    std::ofstream(folder + "/ulka-mime.xml", std::ios::binary) << Ulka::Update::MimePackageText();
    return 0;
}
