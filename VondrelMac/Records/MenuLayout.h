#pragma once

#include <QString>

#include <vector>

namespace vondrel {

// The menu bar's items in order with their titles and key sequences, as
// plain data: the menu commands act on them, and the overlays that show keys
// (the palette's hints, the shortcuts card) read their bindings here, so no
// hint can disagree with a binding.
namespace MenuLayout {

struct Item {
    enum class Kind {
        item,
        divider,
        section
    };
    Kind kind = Kind::item;
    QString id;
    QString title;
    // Portable key sequence ("Ctrl+Shift+R"); Control stands for the
    // desktop's Command key. Empty when the item has none.
    QString shortcut;
};

struct Menu {
    QString title;
    std::vector<Item> items;
};

const std::vector<Menu>& menus();

// The key sequence bound to the item `id`; empty when it has none or there
// is no such item.
QString shortcut(const QString& id);

// A key sequence as the desktop spells it in its menus ("Ctrl+Shift+R"),
// with the minus key as the minus sign U+2212.
QString keyText(const QString& portableShortcut);

} // namespace MenuLayout

} // namespace vondrel
