#pragma once

#include "VondrelCore/Support/RawValues.h"

#include <QColor>
#include <QString>

namespace vondrel {

// The settings window's tabs, in sidebar order; the raw value names the tab
// to QML.
enum class SettingsTab {
    general,
    models,
    recording,
    privacy,
    about
};

constexpr platform::RawValueTable<SettingsTab, 5> rawValueTable(SettingsTab)
{
    return {"SettingsTab", {{
        {SettingsTab::general, "general"},
        {SettingsTab::models, "models"},
        {SettingsTab::recording, "recording"},
        {SettingsTab::privacy, "privacy"},
        {SettingsTab::about, "about"},
    }}};
}

QString label(SettingsTab tab);
// The symbol name of the tab's icon.
QString icon(SettingsTab tab);
// Marks the selected tab, colours its eyebrow and shadows its section cards.
QColor tint(SettingsTab tab);

} // namespace vondrel
