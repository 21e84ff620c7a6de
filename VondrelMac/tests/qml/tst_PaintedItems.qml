import QtQuick
import QtTest
import VondrelCore
import VondrelMac

// Every item the program paints itself, while less than a point high or wide
// (a card growing from nothing) and once it has grown: no frame warns, as
// painting on a canvas rounded down to nothing would.
TestCase {
    id: testCase
    name: "PaintedItems"
    when: windowShown
    width: 300
    height: 200

    function test_lessThanAPointPaintsNothingAndWarnsNot_data() {
        return [
            { tag: "symbol", type: "VondrelCore", source: "SymbolImage { name: \"mic\" }" },
            { tag: "logo", type: "VondrelCore", source: "VondrelLogoView {}" },
            { tag: "mesh", type: "VondrelCore", source: "MeshBackground {}" },
            { tag: "waveform", type: "VondrelMac", source: "WaveformCanvas {}" },
        ]
    }

    function test_lessThanAPointPaintsNothingAndWarnsNot(data) {
        failOnWarning(/.*/)
        const item = Qt.createQmlObject("import QtQuick; import " + data.type + "; " + data.source, testCase)
        verify(item !== null)
        for (const size of [[120, 0.3], [0.4, 80], [120, 1], [120, 80]]) {
            item.width = size[0]
            item.height = size[1]
            verify(frames.rendered(item), size.join("×"))
        }
        item.destroy()
    }
}
