import QtQuick
import QtQuick.Controls
import QtTest
import VondrelCore
import VondrelMac

// A meeting written to an .ics file, read with consent into the main
// window's program: the popup the minute loop shows for it comes up at the
// top right of the screen, and the popup and the tray panel both offer to
// join it through the link its calendar file carries.
TestCase {
    id: testCase
    name: "MeetingPopupEndToEnd"
    when: windowShown

    property ApplicationWindow window: null

    Component {
        id: trayPanelComponent
        MenuBarPanelWindow {}
    }

    function init() {
        // Offscreen windows cannot pass size limits or the popup's fading
        // opacity on; anything else fails.
        failOnWarning(/^(?!This plugin does not support (propagateSizeHints|setting window opacity))/)
    }

    function cleanup() {
        if (window)
            frames.dispose(window)
        window = null
        upcoming.reset()
        calendarFiles.reset()
    }

    function part(item, name) {
        const found = findChild(item, name)
        verify(found, name)
        return found
    }

    function openMainWindow() {
        const component = Qt.createComponent("qrc:/qt/qml/VondrelMac/qml/Main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        frames.rendered(window.contentItem)
        AppState.onboarding.finishOnboarding()
        tryVerify(() => findChild(window.contentView, "mainLayout") !== null)
    }

    function test_links_data() {
        return [
            // The link Zoom hands out most often is on its bare domain.
            { tag: "zoom", link: "https://zoom.us/j/123456789?pwd=abc", service: "Zoom" },
            { tag: "meet", link: "https://meet.google.com/abc-defg-hij", service: "Google Meet" },
        ]
    }
    function test_links(data) {
        calendarFiles.writeCalendar("work", "Work", "", [
            { uid: "sync", title: "Budget sync", startIn: 30, emails: ["ann@example.com", "bo@example.com"],
              names: ["Ann Lee", "Bo Chen"], url: data.link },
        ])
        openMainWindow()
        verify(upcoming.launchCalendar())
        compare(AppState.calendar.upcomingEvents.count, 1)

        // The minute loop's pass half a minute before the start.
        upcoming.checkMeetingPopup()
        const loader = part(window.contentItem, "meetingPopupLoader")
        tryVerify(() => loader.item !== null, 5000, "the popup's window is made")
        const popup = loader.item
        tryCompare(popup, "visible", true)
        tryCompare(popup, "opacity", 1)
        frames.rendered(popup.contentItem)
        const screen = Qt.application.screens[0]
        compare(popup.x + popup.width, screen.virtualX + screen.width - 16, "16 in from the right")
        compare(popup.y, screen.virtualY + 8, "8 below the top")
        compare(part(popup.contentItem, "popupTitle").text, "Budget sync")
        compare(part(popup.contentItem, "serviceName").text, data.service)
        const join = part(popup.contentItem, "joinButton")
        verify(join.visible, "the popup offers Join")
        mouseClick(join)
        tryVerify(() => chats.openedURLs().indexOf(data.link) >= 0, 5000, JSON.stringify(chats.openedURLs()))
        verify(popup.visible, "joining leaves the popup up")

        // The tray panel shows the same meeting with its Join.
        const tray = createTemporaryObject(trayPanelComponent, testCase, { model: AppState.menuBar })
        verify(tray)
        tray.show()
        frames.rendered(tray.contentItem)
        verify(part(tray.contentItem, "meetingSection").visible)
        compare(part(tray.contentItem, "meetingService").text, data.service)
        verify(part(tray.contentItem, "joinButton").visible, "the tray panel offers Join")
    }
}
