/*
 * Loads the main window without a display and fails on any warning, whether Qt logs it or the QML
 * engine reports it through its signal.
 */
#include "VondrelMac/App/MainWindow.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <QStringList>

namespace {

// Global because Qt's message handler is a plain function and cannot capture a local list.
QStringList gMessages;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        gMessages << message;
}

} // namespace

TEST(MainWindow, LoadsOffscreenWithoutQmlErrorsOrWarnings)
{
    // Must precede the application object, which picks its platform plugin on construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "vondrel_app_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    auto previous = qInstallMessageHandler(collect);
    QList<QQmlError> engineWarnings;
    {
        // The engine dies at the end of this block, while the handler is still installed, so
        // warnings from its teardown are collected too.
        QQmlApplicationEngine engine;
        QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& w) { engineWarnings << w; });
        ASSERT_TRUE(vondrel::loadMainWindow(engine));
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->title(), "Vondrel");
        EXPECT_TRUE(window->isVisible());
        QCoreApplication::processEvents();
    }
    qInstallMessageHandler(previous);

    for (const auto& w : engineWarnings)
        ADD_FAILURE() << w.toString().toStdString();
    EXPECT_TRUE(gMessages.isEmpty()) << gMessages.join('\n').toStdString();
}
