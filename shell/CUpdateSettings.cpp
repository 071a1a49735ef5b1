/*
 * Builds the update settings from the "LiveUpdate" section. Each text is trimmed and each port is
 * range-checked, so a blank or out-of-range value in the settings file yields the default or an
 * empty name, never a malformed one.
 */
#include "CUpdateSettings.h"

#include "CProfile.h"

namespace Ulka::Shell {

namespace {

const QString kLiveUpdateSection = QStringLiteral("LiveUpdate");

std::string Text(CProfile& profile, const char* name)
{
    return profile.GetValue(kLiveUpdateSection, QString::fromLatin1(name)).toString().trimmed().toStdString();
}

unsigned short Port(CProfile& profile, const char* name, unsigned short defaultPort)
{
    const int port = profile.GetInt(kLiveUpdateSection, QString::fromLatin1(name), defaultPort);
    // Only 1 to 65535 is accepted: a stored 0, a negative number or 70000 gives the default, for
    // example 1084 for the version server.
    return port > 0 && port < 65536 ? static_cast<unsigned short>(port) : defaultPort;
}

}  // namespace

TUpdateSettings TUpdateSettings::Read(CProfile& profile)
{
    TUpdateSettings settings;
    settings.versionServer = Text(profile, "VersionServer");
    settings.versionServerPort = Port(profile, "VersionServerPort", 1084);
    settings.updateServer.host = Text(profile, "UpdateServer");
    settings.updateServer.port = Port(profile, "UpdateServerPort", 21);
    settings.updateServer.user = Text(profile, "User");
    // Unlike the other texts, the password is not trimmed, so blanks at either end stay part of
    // it.
    settings.updateServer.password = profile.GetValue(kLiveUpdateSection, QStringLiteral("Password")).toString().toStdString();
    settings.updateServer.publicKeyHex = Text(profile, "PublicKey");
    return settings;
}

}  // namespace Ulka::Shell
