import QtQuick
import QtTest

// The engine's own network access: an image, a component or a request that
// QML makes by itself is refused before it leaves, so a URL in outside text
// reaches no server past the program's HTTP client.
TestCase {
    id: testCase
    name: "QmlNetworkAccess"
    when: windowShown
    visible: true
    width: 200
    height: 200

    Component {
        id: imageComponent
        Image {}
    }

    function test_anImageFromTheNetworkFailsToLoadAndNothingIsAsked_data() {
        return [
            { tag: "http", secure: false },
            { tag: "https", secure: true },
        ]
    }

    function test_anImageFromTheNetworkFailsToLoadAndNothingIsAsked(data) {
        const image = createTemporaryObject(imageComponent, testCase, { source: networkLogs.imageServer(data.secure) + "/picture.png" })
        verify(image)
        tryCompare(image, "status", Image.Error)
        compare(image.sourceSize.width, 0)
        compare(networkLogs.imageRequests(data.secure), 0)
    }

    function test_aRequestOfItsOwnIsRefused() {
        const request = new XMLHttpRequest()
        let done = false
        request.onreadystatechange = function() {
            if (request.readyState === XMLHttpRequest.DONE)
                done = true
        }
        request.open("GET", networkLogs.imageServer(false) + "/picture.png")
        request.send()
        tryVerify(function() { return done })
        compare(request.status, 0)
        compare(networkLogs.imageRequests(false), 0)
    }
}
