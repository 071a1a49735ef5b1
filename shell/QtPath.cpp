/*
 * Converts between wide path strings and QString through the core's byte form, using Qt's
 * file-name encoding on the QString side.
 */
#include "QtPath.h"

#include "PathString.h"

#include <QFile>

namespace Ulka::Shell {

QString PathToQString(const std::wstring& path)
{
    return QFile::decodeName(QByteArray::fromStdString(Qel::Ng::PathToBytes(path)));
}

std::wstring PathFromQString(const QString& path)
{
    return Qel::Ng::PathFromBytes(QFile::encodeName(path).toStdString());
}

}  // namespace Ulka::Shell
