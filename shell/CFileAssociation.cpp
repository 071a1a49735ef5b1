/*
 * Points the desktop's file-type settings for the current user at this running program and stores
 * in the profile that this was done, then turns the attempt's outcome into a message-bar line.
 * AssociateFileTypes builds the file-type access from the XDG folders named in the environment,
 * the program's own path and two icon images read from the program's resources, and hands it to
 * Update::AssociateFileTypes. DescribeAssociation only formats an outcome.
 * AssociateFileTypesOnFirstStart calls AssociateFileTypes only while the profile value is still 0.
 */
#include "CFileAssociation.h"

#include "CProfile.h"
#include "CommandTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

namespace Ulka::Shell {

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kFileAssociation = QStringLiteral("FileAssociation");

// Reads a whole Qt resource (a ":/" path) into bytes; a resource that cannot be opened gives an
// empty string, and that empty string is what the access then gets as the icon.
std::string Resource(const char* name)
{
    QFile file(QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// ".act, .trc and .log"
QString Extensions(const std::vector<std::string>& extensions)
{
    QStringList names;
    for (const std::string& extension : extensions)
        names << QLatin1Char('.') + QString::fromStdString(extension);
    // With one name that name is returned alone, and with none an empty text; for {"trc", "log"}
    // takeLast leaves [".trc"], so the result is ".trc and .log".
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

Update::TAssociation AssociateFileTypes(CProfile& profile)
{
    // encodeName gives the path in the local file-name encoding, so the std::string holds the same
    // bytes as the name on disk.
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    Update::CGCFileTypeAccess access(Update::TXdgFolders::FromEnvironment(), program.toStdString(),
                                     Resource(":/icons/ulka.png"), Resource(":/icons/ulka-document.png"));
    Update::TAssociation outcome = Update::AssociateFileTypes(access);
    profile.SetInt(kSettings, kFileAssociation, 1);
    return outcome;
}

TMessage DescribeAssociation(const Update::TAssociation& outcome)
{
    const QString name = QString::fromUtf8(Resources::kDisplayName);
    // Every known type is listed so that a failure can name them all; the outcome's own extensions
    // are used only on success.
    std::vector<std::string> all;
    for (const Update::TFileType& type : Update::FileTypes())
        all.push_back(type.extension);
    if (outcome.Succeeded()) {
        const QString text = QStringLiteral("%1 is now the opener of %2 files (defaults in %3)")
                                 .arg(name, Extensions(outcome.extensions),
                                      QString::fromStdString(outcome.defaultsFile.string()));
        return TMessage::Told(TMessage::kGoodImage, text.toStdWString());
    }
    // Only the first failure is quoted, and the others are counted: three failures give the first
    // one followed by "; 2 more files not written".
    QString text = QStringLiteral("Could not make %1 the opener of %2 files: %3")
                       .arg(name, Extensions(all), QString::fromStdString(outcome.failures.front()));
    if (outcome.failures.size() > 1)
        text += QStringLiteral("; %1 more files not written").arg(outcome.failures.size() - 1);
    return TMessage::Told(TMessage::kBadImage, text.toStdWString());
}

void AssociateFileTypesOnFirstStart(CProfile& profile)
{
    // A profile without the key reads 0 and associates; any other stored value skips the
    // association.
    if (profile.GetInt(kSettings, kFileAssociation, 0) == 0)
        AssociateFileTypes(profile);
}

}  // namespace Ulka::Shell
