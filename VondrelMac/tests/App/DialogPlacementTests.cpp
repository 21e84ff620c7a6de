#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelMac/App/DialogPlacement.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QWindow>

namespace vondrel {
namespace {

using testsupport::turnEventLoopUntil;

// A dialog opens as a window of the one that asked, centred on it: the one
// with the keys, else the program's visible window.
TEST(DialogPlacement, ADialogOpensAboveAndOnTheWindowThatAsked)
{
    testsupport::application<QApplication>();
    QWindow main;
    main.setGeometry(100, 100, 900, 700);
    main.show();
    QWindow settings;
    settings.setGeometry(300, 200, 400, 300);
    settings.show();
    settings.requestActivate();
    ASSERT_TRUE(turnEventLoopUntil([&] { return QGuiApplication::focusWindow() == &settings; }));

    QDialog asked;
    asked.resize(200, 100);
    placeAboveAskingWindow(asked);
    ASSERT_NE(asked.windowHandle(), nullptr);
    EXPECT_EQ(asked.windowHandle()->transientParent(), &settings) << "the window with the keys asked";
    EXPECT_EQ(asked.frameGeometry().center(), settings.geometry().center());

    // With no window holding the keys, the program's visible one asked.
    settings.hide();
    QWindow* any = askingWindow();
    ASSERT_NE(any, nullptr);
    EXPECT_TRUE(any->isVisible());
    EXPECT_NE(any, &settings);
}

} // namespace
} // namespace vondrel
