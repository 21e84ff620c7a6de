/*
 * Runs the program object with real windows, a tray panel and local servers. Except for the menu
 * bar test, the tests build it through makeProgram on the fixture's settings and keys, so a second
 * program in the same test finds what the first one stored. Windows settle through the event loop,
 * which is why most window checks wait for a condition before they compare. Where a QML engine is
 * used, it is declared after the program and so is destroyed before it.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Net/Testing/LoopbackServer.h"

#include "VondrelMac/Updates/CheckForUpdatesViewModel.h"
#include "VondrelMac/App/MenuBarExtra.h"
#include "VondrelMac/App/VondrelMacApp.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Onboarding/OnboardingArea.h"
#include "VondrelMac/Network/NetworkInterceptor.h"
#include "VondrelMac/Records/Recipe.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/Sheets/SheetsArea.h"
#include "VondrelMac/Updates/Updater.h"

#include <QApplication>
#include <QMenu>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTest>

using namespace vondrel;
using namespace vondrel::test;

namespace {

// A Qt message handler is a plain function and can't capture a local variable, so the collected
// messages live at file level.
QStringList gMessages;

// Keeps warnings and anything more severe, and drops debug and info output. Whatever is left in
// gMessages fails the main window test.
void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // The offscreen platform says so whenever a window's size limits change.
    if (message.contains("does not support propagateSizeHints"))
        return;
    if (type != QtDebugMsg && type != QtInfoMsg)
        gMessages << message;
}

class VondrelMacAppTest : public AppStateTest {
protected:
    // Each call makes an independent program over the same settings, key store and folder. The
    // support files go below the fixture's folder, and the account name is fixed, so the result
    // doesn't depend on the user who runs the tests.
    std::unique_ptr<VondrelMacApp> makeProgram()
    {
        AppStateEnvironment environment;
        environment.settings = settings;
        environment.keyStore = keys;
        environment.keyOptions.supportFolder = folder / "support";
        environment.accountFullName = [] { return std::string("Dana"); };
        environment.retrievalFolder = folder / "support";
        environment.networkLogFile = folder / "support" / "NetworkActivityLog.store";
        return std::make_unique<VondrelMacApp>(std::move(environment));
    }
};

} // namespace

TEST_F(VondrelMacAppTest, StartUpWiresTheInterceptorAndStartsTheUpdaterLast)
{
    auto program = makeProgram();
    // The interceptor's store is reached through static functions, so this compares it with the
    // store of this very program and not merely with null.
    EXPECT_EQ(NetworkInterceptor::activityStore(), program->appState().networkActivityStore());
    EXPECT_TRUE(NetworkInterceptor::isRegistered());
    EXPECT_TRUE(program->updaterViewModel().canCheckForUpdates());
    EXPECT_FALSE(program->appState().hasStartedUp()) << "the library loads when the window appears";

    program.reset();
    EXPECT_EQ(NetworkInterceptor::activityStore(), nullptr) << "the interceptor holds the store weakly";
}

TEST_F(VondrelMacAppTest, MainWindowLoadsWithoutQmlWarningsAndStartsUpWithTheMainLayout)
{
    auto program = makeProgram();
    // Installed once the program exists and taken out after the engine's scope has closed, so
    // messages from loading, from the change to the main layout and from tearing down the QML
    // objects are collected.
    auto previous = qInstallMessageHandler(collect);
    QList<QQmlError> engineWarnings;
    {
        QQmlApplicationEngine engine;
        // Declared outside the engine's scope, the list outlives the engine, which can still emit
        // warnings while it is being destroyed.
        QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& w) { engineWarnings << w; });
        ASSERT_TRUE(program->showMainWindow(engine));
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->title(), "Vondrel");
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(program->appState().hasStartedUp()) << "the first-run page shows; the main layout is not built";
        // Equal minimum and maximum sizes pin the first-run page to 720 by 640. The limits may
        // arrive after the window is shown, hence the wait.
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return window->minimumSize() == QSize(720, 640); }));
        EXPECT_EQ(window->maximumSize(), QSize(720, 640));
        // Finishing keeps the test's recordings folder.
        auto& state = program->appState();
        state.onboarding().flow().setSelectedStorageURL(state.library().recordingsDirectory());
        state.onboarding().finishOnboarding();
        EXPECT_TRUE(state.hasStartedUp());
        EXPECT_EQ(state.library().recipes().size(), 6u);
        // Gives the main layout one turn of the event loop while the handler and the engine are
        // still there, so its delayed warnings count too.
        QCoreApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    for (const auto& w : engineWarnings)
        ADD_FAILURE() << w.toString().toStdString();
    EXPECT_TRUE(gMessages.isEmpty()) << gMessages.join('\n').toStdString();
}

// The main window's place, size and maximised state are kept as they are
// left and come back at the next start; a place no screen shows any more
// keeps the size on the screen there is.
TEST_F(VondrelMacAppTest, TheMainWindowComesBackAsItWasLeft)
{
    // With the first run behind it, the window gets the limits of the main layout. Under the fixed
    // 720 by 640 of the first-run page, none of the frames below could be taken on.
    settings->setBoolean("vondrel.didFinishOnboarding", true);
    // Returns the window once the 280 by 300 minimum is in force. The smallest frame in the table,
    // 430 by 330, lies above that, so the limits don't alter the sizes the cases set.
    const auto mainWindow = [](QQmlApplicationEngine& engine) {
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        // The rules of normal use have applied.
        EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return window->minimumSize() == QSize(280, 300); }));
        return window;
    };
    struct Case {
        const char* name;
        QRect frame;
        bool maximized;
        // Maximised, then back to the frame before it was left.
        bool restoredAfterwards;
    };
    const Case cases[] = {
        {"moved and resized", QRect(40, 60, 520, 410), false, false},
        {"maximised", QRect(30, 20, 480, 360), true, false},
        {"maximised, then back", QRect(70, 50, 430, 330), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state expected at the next start is the last one, not whether the window was ever
        // maximised: the second case gives true, the third gives true && !true, which is false.
        const bool leftMaximized = c.maximized && !c.restoredAfterwards;
        {
            // This scope ends the first program and its window before the next one is made, so the
            // second can only know the frame from what was stored.
            auto program = makeProgram();
            QQmlApplicationEngine engine;
            ASSERT_TRUE(program->showMainWindow(engine));
            QQuickWindow* window = mainWindow(engine);
            window->setGeometry(c.frame);
            // The frame settles before the window is maximised.
            const auto kept = [&] { return program->appState().settings().mainWindowFrame(); };
            // The stored frame has to be the normal one before maximising begins, because it is
            // what the window returns to later.
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return kept() && kept()->frame == c.frame; }));
            if (c.maximized)
                window->setWindowStates(Qt::WindowMaximized);
            if (c.restoredAfterwards) {
                // Waits until maximising has really changed the geometry. Asking for the normal
                // state earlier could pass without any change, and the case would test nothing.
                ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return window->geometry() != c.frame; }));
                window->setWindowStates(Qt::WindowNoState);
            }
            // The frame stored beside the maximised flag stays the normal one. For the second case
            // that is 30, 20, 480 by 360 with true, not the size of the whole screen.
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return kept() == SettingsArea::WindowFrame{c.frame, leftMaximized}; }));
        }
        auto program = makeProgram();
        QQmlApplicationEngine engine;
        ASSERT_TRUE(program->showMainWindow(engine));
        QQuickWindow* window = mainWindow(engine);
        // A window left maximised must come back maximised and still know its normal frame.
        // Returning to the normal state here lets the same geometry check below serve the three
        // cases.
        if (leftMaximized) {
            EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return window->windowStates() & Qt::WindowMaximized; }));
            window->setWindowStates(Qt::WindowNoState);
        }
        EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return window->geometry() == c.frame; }))
            << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x" << window->height();
        EXPECT_FALSE(window->windowStates() & Qt::WindowMaximized);
    }

    // Written as x, y, width and height. The point 9000, 9000 should lie on no screen, so the
    // place is given up and the window goes to the top left of the available area, while the size
    // of 500 by 400 stays.
    settings->setString("vondrel.mainWindowFrame", "9000 9000 500 400");
    settings->setBoolean("vondrel.mainWindowMaximized", false);
    auto program = makeProgram();
    QQmlApplicationEngine engine;
    ASSERT_TRUE(program->showMainWindow(engine));
    QQuickWindow* window = mainWindow(engine);
    const QRect available = window->screen()->availableGeometry();
    // The position is compared with the window's frame included, since it is the outer corner that
    // must touch the available area; the size is compared without the frame.
    EXPECT_TRUE(testsupport::turnEventLoopUntil(
        [&] { return window->frameGeometry().topLeft() == available.topLeft() && window->size() == QSize(500, 400); }))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " " << window->width() << "x" << window->height();
}

TEST_F(VondrelMacAppTest, TheProgramsEngineSendsNoRequestOfItsOwn)
{
    auto program = makeProgram();
    // A bare TCP server is enough, as only the number of connections matters. It listens on a free
    // port picked by the system.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { ++connections; });

    QQmlEngine engine;
    // Has to come before the component is created: an engine left with its defaults would load the
    // picture over HTTP.
    program->exposeTo(engine);
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nImage { source: \"http://127.0.0.1:%1/picture.png\" }")
                          .arg(server.serverPort()).toUtf8(), QUrl());
    std::unique_ptr<QObject> image(component.create());
    ASSERT_NE(image, nullptr) << component.errorString().toStdString();
    // Image.Error (3) at once when refused; an engine that sends the request
    // reaches the server first, which never answers.
    const auto failed = [&] { return image->property("status").toInt() == 3; };
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return failed() || connections > 0; }));
    EXPECT_EQ(connections, 0);
    EXPECT_TRUE(failed());
}

TEST(MenuBarExtraTest, OffersToOpenTheWindowAndToQuit)
{
    // The status-area icon is a widget: it needs a widget application.
    testsupport::application<QApplication>();
    MenuBarExtra extra;
    int opened = 0, quit = 0;
    QObject::connect(&extra, &MenuBarExtra::openRequested, [&] { ++opened; });
    QObject::connect(&extra, &MenuBarExtra::quitRequested, [&] { ++quit; });
    QStringList titles;
    // Separators are left out, so they can be added or moved between the entries without breaking
    // the comparison.
    for (QAction* action : extra.menu().actions())
        if (!action->isSeparator())
            titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Open Vondrel", "Quit Vondrel"}));
    // The title check above has shown which entries are first and last; triggering them calls the
    // handlers at once, with no event loop needed.
    extra.menu().actions().first()->trigger();
    extra.menu().actions().last()->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(quit, 1);
    EXPECT_EQ(extra.trayIcon().toolTip(), "Vondrel");
}

TEST_F(VondrelMacAppTest, TrayPanelStaysOnTheScreenAndClosesLikeAPopup)
{
    auto program = makeProgram();
    QQmlApplicationEngine engine;
    ASSERT_TRUE(program->showMainWindow(engine));
    auto* mainWindow = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_NE(mainWindow, nullptr);
    MenuBarExtra& extra = program->showMenuBarExtra();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The tray in a panel along the bottom of the screen.
    const QRect icon(available.center().x(), available.y() + available.height() - 26, 22, 22);
    // A panel that just closed does not open again at once (the click on
    // the icon that closed it); the next click opens it. Its height is its
    // section's, known once it is laid out.
    const auto open = [&] {
        return testsupport::turnEventLoopUntil([&] {
            if (!extra.panel() || !extra.panel()->isVisible())
                extra.togglePanel(icon);
            return extra.panel() && extra.panel()->isVisible() && extra.panel()->height() > 1;
        });
    };

    ASSERT_TRUE(open());
    // This pointer is used through the later closings and openings, so the test relies on the
    // panel being hidden and shown again, not destroyed and replaced.
    QQuickWindow* panel = extra.panel();
    EXPECT_TRUE(available.contains(panel->geometry())) << panel->geometry().y() << " + " << panel->height();
    EXPECT_LE(panel->geometry().bottom(), icon.top()) << "above the icon";
    // A click inside leaves it open.
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(panel->isVisible());

    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible()) << "Escape";

    // Where the pointer is grabbed, a press outside reaches the panel
    // outside its area; elsewhere it reaches the window under it.
    ASSERT_TRUE(open());
    // The position is in the panel's own coordinates, so an x of -20 lies to the left of it at
    // half its height.
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(-20, panel->height() / 2));
    EXPECT_FALSE(panel->isVisible()) << "a press beside it";
    ASSERT_TRUE(open());
    QTest::mouseClick(mainWindow, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_FALSE(panel->isVisible()) << "a click on the main window";

    // The tray's own click still closes it.
    ASSERT_TRUE(open());
    extra.togglePanel(icon);
    EXPECT_FALSE(panel->isVisible());
}

// What the update check found is told as a notice; only a check that could
// not tell comes up under "Heads up".
TEST_F(VondrelMacAppTest, TheUpdateChecksFindingsAreNoticesAndItsFailuresAlerts)
{
    platform::LoopbackServer server;
    server.get("/feed.xml", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"(<rss xmlns:v="urn:vondrel:update"><channel><item>)"
                             R"(<enclosure url="https://example.invalid/old.tar.gz" v:version="0.0.1"/>)"
                             R"(</item></channel></rss>)",
            "application/rss+xml");
    });
    auto program = makeProgram();
    auto& sheets = program->appState().sheets();
    // The view model owns the updater. The reference stays good because the program lives to the
    // end of the test.
    Updater& updater = *program->updaterViewModel().updaterController();
    struct Case {
        const char* name;
        std::optional<std::string> feed;
        std::string starts;
        bool notice;
    };
    // The expected text is built from the program's own version, so raising that number needs no
    // change here; the feed offers 0.0.1, which must not count as newer.
    const Case cases[] = {
        {"the newest", server.url("/feed.xml"), "Vondrel " + std::string(VondrelMacApp::version) + " is the newest version.", true},
        {"no feed", std::nullopt, "Updates are not configured", false},
        {"a feed that is not there", server.url("/missing.xml"), "Couldn't check for updates", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the finding of the case before. Otherwise the wait further down would be met at
        // once by old text.
        sheets.setAlertMessage(std::nullopt);
        if (c.feed)
            settings->setString("vondrel.updateFeedURL", *c.feed);
        else
            settings->remove("vondrel.updateFeedURL");
        // The earlier check may still be finishing when its message shows, and a new one should
        // only be asked for when the updater is free.
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return updater.canCheckForUpdates(); }));
        updater.checkForUpdates();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return sheets.alertMessage().has_value(); }));
        EXPECT_TRUE(sheets.alertMessage()->starts_with(c.starts)) << *sheets.alertMessage();
        EXPECT_EQ(sheets.alertIsNotice(), c.notice);
    }
}
