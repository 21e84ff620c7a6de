import QtQuick
import VondrelMac

// The recording bar's row of input levels, 80 high.
WaveformCanvas {
    compact: true
}
