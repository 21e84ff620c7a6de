import QtQuick
import QtTest

// Saves pictures of items into the build's gallery folder for a reviewer and
// reads pixels back from the saved files.
Item {
    id: shots

    // The test case whose waits these use.
    property TestCase test

    width: 8
    height: 8

    Canvas {
        id: reader
        width: 8
        height: 8
        property string source
        property point at
        property var pixel: null
        onImageLoaded: requestPaint()
        onPaint: {
            if (!isImageLoaded(source))
                return
            const ctx = getContext("2d")
            ctx.clearRect(0, 0, width, height)
            ctx.drawImage(source, -at.x, -at.y)
            pixel = ctx.getImageData(0, 0, 1, 1).data
        }
    }

    function save(item: Item, name: string): string {
        const path = galleryFolder + "/" + name + ".png"
        let saved = null
        item.grabToImage(result => saved = result.saveToFile(path))
        test.tryVerify(() => saved !== null, 5000, "grab " + name)
        test.verify(saved, "save " + path)
        return path
    }

    // The colour of one pixel of a saved picture.
    function read(path: string, x: real, y: real): color {
        reader.pixel = null
        reader.at = Qt.point(x, y)
        reader.source = "file://" + path
        reader.loadImage(reader.source)
        if (reader.isImageLoaded(reader.source))
            reader.requestPaint()
        test.tryVerify(() => reader.pixel !== null, 5000, "read " + path)
        const pixel = reader.pixel
        reader.unloadImage(reader.source)
        return Qt.rgba(pixel[0] / 255, pixel[1] / 255, pixel[2] / 255, pixel[3] / 255)
    }
}
