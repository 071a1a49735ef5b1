#include "CFileAssociation.h"

#include "CProfile.h"
#include "FileTypeAccess.h"

#include <QCoreApplication>
#include <QFile>

namespace Ulka::Shell {

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kFileAssociation = QStringLiteral("FileAssociation");

std::string Resource(const char* name)
{
    QFile file(QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

}  // namespace

void AssociateFileTypes(CProfile& profile)
{
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    Update::CGCFileTypeAccess access(Update::TXdgFolders::FromEnvironment(), program.toStdString(),
                                     Resource(":/icons/ulka.png"), Resource(":/icons/ulka-document.png"));
    Update::AssociateFileTypes(access);
    profile.SetInt(kSettings, kFileAssociation, 1);
}

void AssociateFileTypesOnFirstStart(CProfile& profile)
{
    if (profile.GetInt(kSettings, kFileAssociation, 0) == 0)
        AssociateFileTypes(profile);
}

}  // namespace Ulka::Shell
