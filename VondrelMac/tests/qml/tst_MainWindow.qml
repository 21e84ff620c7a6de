import QtQuick
import QtTest

TestCase {
    name: "MainWindow"

    function test_windowIsTitledAndPaintedInTheBackgroundColour() {
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        const window = component.createObject(null)
        verify(window !== null)
        compare(window.title, "Vondrel")
        verify(Qt.colorEqual(window.color, "#f4ecd8"))
        window.destroy()
    }
}
