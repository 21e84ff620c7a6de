#pragma once

#include "VondrelMac/Environment/ColorSchemePreference.h"

#include <QDBusVariant>
#include <QString>

class QDBusServiceWatcher;

namespace vondrel {

// Whether the desktop prefers dark colours: the settings portal's
// "color-scheme" of "org.freedesktop.appearance" (1 is dark), followed as it
// changes and as the portal comes and goes. Without a portal, a window colour
// of the application palette below half lightness counts as dark.
class SystemColorScheme : public ColorSchemePreference {
    Q_OBJECT

public:
    static constexpr const char* portalService = "org.freedesktop.portal.Desktop";

    // `service` is the portal's bus name; tests give one of their own.
    explicit SystemColorScheme(QString service = QString::fromLatin1(portalService), QObject* parent = nullptr);

    bool isDark() const override;
    // Whether the portal has told its colour scheme.
    bool portalAnswered() const { return portalAnswered_; }
    // Whether a question to the portal is still unanswered.
    bool isAsking() const { return asking_ > 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& method);
    void setPortalValue(bool answered, bool dark);
    static bool paletteIsDark();

    QString service_;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool portalAnswered_ = false;
    bool portalDark_ = false;
    bool paletteDark_ = false;
    int asking_ = 0;
};

} // namespace vondrel
