#pragma once

class QGuiApplication;

// The one GUI application of the test process, made on first use (offscreen).
QGuiApplication& guiApplication();
