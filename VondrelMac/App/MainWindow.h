#pragma once

class QQmlApplicationEngine;

namespace vondrel {

inline constexpr const char* kMainWindowUrl = "qrc:/qt/qml/VondrelMac/qml/Main.qml";

// Loads the main window into `engine`; false when QML failed to create it.
bool loadMainWindow(QQmlApplicationEngine& engine);

} // namespace vondrel
