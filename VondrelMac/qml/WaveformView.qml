import QtQuick
import VondrelMac

// The large row of input levels: the live recording page (56 high) and the
// meeting page's live recording card (48 high).
WaveformCanvas {
    compact: false
}
