import QtQuick
import VondrelCore

// A permission's state at the end of its row: granted, refused (denied or
// restricted), or not asked yet.
SymbolIcon {
    id: permissionIcon

    required property VondrelTheme theme
    // "granted", "denied", "restricted" or "notDetermined".
    required property string status

    width: 14
    height: 14
    name: status === "granted" ? "checkmark.circle.fill"
        : status === "denied" || status === "restricted" ? "xmark.circle"
        : "questionmark.circle.fill"
    color: status === "granted" ? VondrelColors.mint
        : status === "denied" || status === "restricted" ? VondrelColors.tomato
        : theme.textTertiary
}
