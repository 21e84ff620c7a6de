import QtQuick
import QtTest
import VondrelCore

// Renders both panes in both themes and saves a picture of each into the
// build folder's gallery/ for a reviewer, then reads the pictures back to
// check they show the panes in their theme.
TestCase {
    id: testCase
    name: "Gallery"
    when: windowShown
    visible: true
    width: 1360
    height: 1200

    // Any warning (a broken binding, a missing type) fails the test.
    function init() {
        failOnWarning(/.*/)
    }

    PaneGallery {
        id: gallery
    }

    // Reads one pixel of a saved picture.
    Canvas {
        id: reader
        width: 8
        height: 8
        property string source
        property var pixel: null
        onImageLoaded: requestPaint()
        onPaint: {
            if (!isImageLoaded(source))
                return
            const ctx = getContext("2d")
            ctx.clearRect(0, 0, width, height)
            ctx.drawImage(source, 0, 0)
            pixel = ctx.getImageData(2, 2, 1, 1).data
        }
        function read(path) {
            pixel = null
            source = "file://" + path
            loadImage(source)
            if (isImageLoaded(source))
                requestPaint()
            tryVerify(() => pixel !== null, 5000, "read " + path)
            return Qt.rgba(pixel[0] / 255, pixel[1] / 255, pixel[2] / 255, pixel[3] / 255)
        }
    }

    function save(item, name) {
        const path = galleryFolder + "/" + name + ".png"
        let saved = null
        item.grabToImage(result => saved = result.saveToFile(path))
        tryVerify(() => saved !== null, 5000, "grab " + name)
        verify(saved, "save " + path)
        return path
    }

    function test_panesInBothThemes() {
        // The chats still, then a frame, in which the canvases paint.
        for (const row of [gallery.light, gallery.dark])
            for (const chat of [row.chat, row.emptyChat])
                tryVerify(() => !chat.isScrolling, 3000, "the chat still")
        verify(frames.rendered(gallery))
        const parts = [["chatCell", "chat"], ["emptyChatCell", "chat-empty"], ["transcript", "transcript"]]
        for (const [part, file] of parts) {
            for (const [row, scheme] of [[gallery.light, "light"], [gallery.dark, "dark"]]) {
                const corner = reader.read(save(row[part], file + "-" + scheme))
                // The top left corner shows the scheme's background (behind
                // the chat, under the transcript's audio bar).
                verify(Qt.colorEqual(corner, row.theme.background), file + "-" + scheme + ": " + corner)
            }
        }
        save(gallery, "gallery")
    }
}
