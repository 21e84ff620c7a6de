/*
 * Checks that revealing a file asks the file manager over D-Bus and falls back to opening the
 * folder when there is none. A fake manager records the calls it gets, and the fixture's callback
 * records opened folders instead of opening them. Both outcomes arrive asynchronously, so the
 * tests turn the event loop until a record appears. They need a session bus on which no real file
 * manager answers.
 */
#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelMac/App/DesktopFileRevealer.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace vondrel {
namespace {

using testsupport::turnEventLoopUntil;

// The session's file manager, on a bus connection of its own.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;
    QStringList startupIDs;

public slots:
    // The slot's name and parameter types form the exported D-Bus method, so changing either would
    // make the call miss it.
    void ShowItems(const QStringList& uris, const QString& startupID)
    {
        shown << uris;
        startupIDs << startupID;
    }
};

class DesktopFileRevealerTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::application();
        // A skip in SetUp() also keeps the test's body from running.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
    }

    QList<QUrl> openedFolders;
    // Declared after `openedFolders`, which its callback fills, so the list is created first and
    // destroyed last.
    DesktopFileRevealer revealer{[this](const QUrl& url) { openedFolders << url; }};
};

TEST_F(DesktopFileRevealerTests, AsksTheFileManager)
{
    FakeFileManager manager;
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager");
    // The object is registered before the name, so whoever finds the name also finds the object.
    ASSERT_TRUE(connection.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerService("org.freedesktop.FileManager1"));

    revealer.reveal("/home/dana/Recordings/Weekly sync #2.wav");
    ASSERT_TRUE(turnEventLoopUntil([&] { return !manager.shown.isEmpty(); }));
    // Spaces and '#' are escaped in the URI.
    EXPECT_EQ(manager.shown, QList<QStringList>{{"file:///home/dana/Recordings/Weekly%20sync%20%232.wav"}});
    EXPECT_EQ(manager.startupIDs, QStringList{""});

    // `connection` still holds the bus connection after disconnectFromBus(), so the name has to be
    // given up explicitly for the next call to find no owner.
    connection.unregisterService("org.freedesktop.FileManager1");
    QDBusConnection::disconnectFromBus("fake-file-manager");
    // The manager's answer reaches the revealer before the bus's refusal of
    // the next call: only that one opens a folder.
    revealer.reveal("/home/dana/Other/b.wav");
    ASSERT_TRUE(turnEventLoopUntil([&] { return !openedFolders.isEmpty(); }));
    // Comparing the whole list also shows that the first reveal opened no folder:
    // "/home/dana/Recordings" would stand before this entry.
    EXPECT_EQ(openedFolders, QList<QUrl>{QUrl::fromLocalFile("/home/dana/Other")});
}

TEST_F(DesktopFileRevealerTests, WithoutAFileManagerOpensTheFolder)
{
    revealer.reveal("/home/dana/Recordings/a b.wav");
    ASSERT_TRUE(turnEventLoopUntil([&] { return !openedFolders.isEmpty(); }));
    EXPECT_EQ(openedFolders, QList<QUrl>{QUrl::fromLocalFile("/home/dana/Recordings")});
}

} // namespace
} // namespace vondrel

#include "DesktopFileRevealerTests.moc"
