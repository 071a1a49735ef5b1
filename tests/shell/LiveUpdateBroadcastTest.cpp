// "Morvanta LiveUpdate" over a private session bus (dbus-daemon started for the test).

#include "CLiveUpdateBroadcast.h"
#include "QtWaitFor.h"

#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>

using namespace Ulka::Shell;

namespace {

// A session bus of the test's own, ended with the object.
class CPrivateBus {
public:
    CPrivateBus()
    {
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (out == nullptr)
            return;
        char line[512];
        if (std::fgets(line, sizeof line, out) != nullptr)
            address_ = QString::fromUtf8(line).trimmed();
        if (std::fgets(line, sizeof line, out) != nullptr)
            pid_ = std::atoi(line);
        ::pclose(out);
    }
    ~CPrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("ulka-test-bus"));
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
    }
    bool Ready() const { return !address_.isEmpty() && pid_ > 0; }
    QDBusConnection Connect() const { return QDBusConnection::connectToBus(address_, QStringLiteral("ulka-test-bus")); }

private:
    QString address_;
    pid_t pid_ = 0;
};

TEST(LiveUpdateBroadcast, OtherInstancesAreToldAndTheSenderIsNot)
{
    CPrivateBus bus;
    if (!bus.Ready())
        GTEST_SKIP() << "dbus-daemon is needed";
    const QDBusConnection connection = bus.Connect();
    ASSERT_TRUE(connection.isConnected());

    const qint64 senderPid = 4242;
    CLiveUpdateBroadcast other(connection, 777, nullptr);
    CLiveUpdateBroadcast sender(connection, senderPid, nullptr);
    QSignalSpy otherTold(&other, &CLiveUpdateBroadcast::OtherInstanceUpdating);
    QSignalSpy senderTold(&sender, &CLiveUpdateBroadcast::OtherInstanceUpdating);

    ASSERT_TRUE(CLiveUpdateBroadcast::Send(connection, senderPid));
    ASSERT_TRUE(TestSupport::WaitFor([&] { return otherTold.count() == 1; }));
    EXPECT_EQ(otherTold.at(0).at(0).toLongLong(), senderPid);
    // The bus hands one connection its messages in order: once the sender has heard a later
    // broadcast of a third instance, it has had its chance to hear its own.
    ASSERT_TRUE(CLiveUpdateBroadcast::Send(connection, 999));
    ASSERT_TRUE(TestSupport::WaitFor([&] { return senderTold.count() > 0; }));
    ASSERT_EQ(senderTold.count(), 1);
    EXPECT_EQ(senderTold.at(0).at(0).toLongLong(), 999) << "the sender is not told of its own update";
}

TEST(LiveUpdateBroadcast, WithoutABusNothingIsSent)
{
    const QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                               QStringLiteral("ulka-no-bus"));
    EXPECT_FALSE(CLiveUpdateBroadcast::Send(none, 1));
    CLiveUpdateBroadcast listener(none, 1, nullptr);  // listens to nothing, and says nothing
    QDBusConnection::disconnectFromBus(QStringLiteral("ulka-no-bus"));
}

}  // namespace
