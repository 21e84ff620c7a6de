/*
 * Maps each settings tab to its sidebar text, icon symbol and colour, through three independent
 * switches that keep no state.
 */
#include "VondrelMac/Settings/SettingsTab.h"

#include "VondrelCore/Theme/VondrelColors.h"

namespace vondrel {

QString label(SettingsTab tab)
{
    // No default case, so a compiler that warns about unhandled enumerators points here when a tab
    // is added. A value outside the enum gets the empty string below.
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("General");
    case SettingsTab::models: return QStringLiteral("Models");
    case SettingsTab::recording: return QStringLiteral("Recording");
    case SettingsTab::privacy: return QStringLiteral("Privacy");
    case SettingsTab::about: return QStringLiteral("About");
    }
    return {};
}

QString icon(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general: return QStringLiteral("gearshape");
    case SettingsTab::models: return QStringLiteral("sparkles");
    case SettingsTab::recording: return QStringLiteral("record.circle");
    case SettingsTab::privacy: return QStringLiteral("lock.shield");
    case SettingsTab::about: return QStringLiteral("info.circle");
    }
    return {};
}

QColor tint(SettingsTab tab)
{
    switch (tab) {
    // General and recording share one colour, so a tint alone doesn't identify a tab.
    case SettingsTab::general:
    case SettingsTab::recording: return VondrelColors::tomato();
    case SettingsTab::models: return VondrelColors::violet();
    case SettingsTab::privacy: return VondrelColors::mint();
    case SettingsTab::about: return VondrelColors::mustard();
    }
    // A default QColor is invalid, which isValid() reports.
    return {};
}

} // namespace vondrel
