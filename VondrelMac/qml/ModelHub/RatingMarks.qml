pragma ComponentBehavior: Bound

import QtQuick
import VondrelCore
import VondrelMac

// A rating as five marks in a row: the first `rating` ones in the rating's
// colour, the others in the page colour. Each screen sets the marks' shape.
Row {
    id: marks

    required property VondrelTheme theme
    required property int rating
    property real markWidth: 6
    property real markHeight: 6
    property real markRadius: markWidth / 2

    Repeater {
        model: 5
        Rectangle {
            required property int index
            objectName: "ratingMark"
            width: marks.markWidth
            height: marks.markHeight
            radius: marks.markRadius
            color: index < marks.rating ? ModelHubRules.ratingColor(marks.rating) : marks.theme.background
        }
    }
}
