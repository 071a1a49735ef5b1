// The network trace dialog offscreen: its title, choices and default, the port rule, and a
// receiver's error reaching the message box from a worker with its caption.

#include "CDlgMessageBox.h"
#include "CDlgNetworkTrace.h"
#include "CNetworkTraceErrors.h"
#include "FrameworkLock.h"
#include "NetworkTrace.h"
#include "QtWaitFor.h"
#include "WorkerThreadPool.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

using namespace Ulka::Shell;
using namespace Qel::Ng::Connections;

namespace {

TEST(NetworkTraceDialog, OffersRawAndTpktWithRawChosenAndPort7600)
{
    CDlgNetworkTrace dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Network Trace"));
    // The controls are found by their object names, so renaming them breaks these lookups.
    auto* protocol = dialog.findChild<QComboBox*>(QStringLiteral("control1003"));
    auto* port = dialog.findChild<QLineEdit*>(QStringLiteral("control1002"));
    ASSERT_TRUE(protocol && port);
    ASSERT_EQ(protocol->count(), 2);
    EXPECT_EQ(protocol->itemText(0), QStringLiteral("Raw"));
    EXPECT_EQ(protocol->itemText(1), QStringLiteral("Tpkt (4 byte header, no watchdog)"));
    EXPECT_EQ(protocol->currentIndex(), 0);
    EXPECT_EQ(port->text(), QStringLiteral("7600"));
    EXPECT_EQ(dialog.StartButton()->text(), QStringLiteral("Start"));
    EXPECT_TRUE(dialog.StartButton()->isDefault());

    dialog.show();
    // With nothing changed, Start accepts the defaults: index 0 (Raw) as eRawSocket and port 7600.
    dialog.StartButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.LinkType(), eRawSocket);
    EXPECT_EQ(dialog.Port(), 7600);
}

TEST(NetworkTraceDialog, OnlyAPortFromOneTo65535Starts)
{
    // Each rejected text breaks the rule in its own way: empty, below or above the range, a sign,
    // a leading space, trailing letters, or a number too long for any integer type.
    for (const char* bad : {"", "0", "65536", "70000", "-1", "+7600", " 7600", "76x", "99999999999999999999"}) {
        CDlgNetworkTrace dialog(nullptr);
        dialog.show();
        dialog.findChild<QLineEdit*>(QStringLiteral("control1002"))->setText(QString::fromUtf8(bad));
        dialog.StartButton()->click();
        EXPECT_TRUE(dialog.isVisible()) << bad;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << bad;
        auto* error = dialog.findChild<QLabel*>(QStringLiteral("portError"));
        EXPECT_TRUE(error->isVisible()) << bad;
        EXPECT_EQ(error->text(), QStringLiteral("Enter a port from 1 to 65535.")) << bad;
    }
    CDlgNetworkTrace dialog(nullptr);
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("control1002"))->setText(QStringLiteral("65535"));
    // Index 1, the Tpkt choice, comes back as eSyncSocket, and 65535 is the highest port that
    // starts.
    dialog.findChild<QComboBox*>(QStringLiteral("control1003"))->setCurrentIndex(1);
    dialog.StartButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Port(), 65535);
    EXPECT_EQ(dialog.LinkType(), eSyncSocket);
}

TEST(NetworkTraceDialog, APortInUseReachesTheMessageBoxFromAnyThread)
{
    CWorkerThreadPool::Instance().Activate();
    QWidget owner;
    CDlgMessageBox box(&owner);
    CNetworkTraceErrors errors(box);  // outlives the receiver that reports to it
    CAsyncTcp64 layer;
    ASSERT_TRUE(layer.Init(&FrameworkLock(), 10000, 2, false, false, nullptr));
    CNetworkTrace first(layer);
    CNetworkTrace second(layer);
    int port = 0;
    TListenHandle probe = 0;
    // Listening on port 0 has the layer pick a free port and store it in port. Stopping at once
    // leaves that port free for the first receiver.
    ASSERT_TRUE(layer.Listen(nullptr, nullptr, 0, &probe, eRawSocket, false, nullptr, &port, nullptr));
    layer.StopListening(probe, nullptr);
    first.StartListening(eRawSocket, port, &errors);
    // The second receiver asks for the same port from another thread. Its bind fails there, and
    // the error has to travel from that thread to the box.
    std::thread worker([&] { second.StartListening(eRawSocket, port, &errors); });
    worker.join();
    // The box may show only after the worker has returned, so the test polls for it.
    ASSERT_TRUE(TestSupport::WaitFor([&] { return box.isVisible(); }));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Networktrace Error"));
    // The text is the caption sentence and the bind failure, joined by a newline.
    EXPECT_EQ(box.Text(), QStringLiteral("Unable to start listening for connections\nBinding of socket failed with error 98"));
}

}  // namespace
