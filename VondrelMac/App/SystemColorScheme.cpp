/*
 * Decides whether the desktop is dark from two sources, the settings portal on the session bus and
 * the lightness of the application palette. The portal wins once it has answered; before that, or
 * after its service leaves the bus, the palette decides. The constructor subscribes to changes
 * before it reads the current value. Replies, change signals and palette events compare isDark()
 * before and after, so isDarkChanged is emitted only when the outcome differs.
 */
#include "VondrelMac/App/SystemColorScheme.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace vondrel {

namespace {
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
constexpr uint kPortalPrefersDark = 1;

// The portal wraps values in variants, and the older Read once more.
QVariant unwrappedPortalValue(QVariant value)
{
    // Loops because the depth differs: a 1 wrapped once by ReadOne and a 1 wrapped twice by Read
    // both come out as 1.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

SystemColorScheme::SystemColorScheme(QString service, QObject* parent)
    : ColorSchemePreference(parent)
    , service_(std::move(service))
    , paletteDark_(paletteIsDark())
{
    // Installed before the bus check below, so palette changes are followed even without a session
    // bus.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slot's argument types are looked up by name: the variant type must
    // be known before the first connection.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(service_, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    // A portal started later (or restarted) is asked again; one that goes
    // leaves the palette to decide.
    watcher_ = new QDBusServiceWatcher(service_, bus,
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { read(QStringLiteral("ReadOne")); });
    // Clearing the answered flag is what makes isDark() use the palette again.
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { setPortalValue(false, false); });
    read(QStringLiteral("ReadOne"));
}

bool SystemColorScheme::isDark() const
{
    return portalAnswered_ ? portalDark_ : paletteDark_;
}

// Returns at once; the reply reaches setPortalValue later. A failed ReadOne leads to one try with
// Read, unless the service is unknown. A failed Read ends there, since the method test stops a
// second retry.
void SystemColorScheme::read(const QString& method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service_, kPortalPath, kSettingsInterface, method);
    message << kAppearanceGroup << kColorSchemeKey;
    // With this as parent and as connection context, a reply that comes after destruction is
    // dropped and the watcher is freed with the object.
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    ++asking_;
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        --asking_;
        const QDBusMessage reply = call->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const QVariant value = unwrappedPortalValue(reply.arguments().constFirst());
            // Only 1 means dark. Other numbers count as light, and so does a value that is not a
            // number, for which toUInt gives 0.
            setPortalValue(true, value.toUInt() == kPortalPrefersDark);
        } else if (method == QLatin1String("ReadOne") && reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")) {
            // Portals before version 2 know only Read.
            read(QStringLiteral("Read"));
        }
    });
}

void SystemColorScheme::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The signal covers every setting the portal holds, so the others are filtered out here.
    if (group == kAppearanceGroup && key == kColorSchemeKey)
        setPortalValue(true, unwrappedPortalValue(value.variant()).toUInt() == kPortalPrefersDark);
}

void SystemColorScheme::setPortalValue(bool answered, bool dark)
{
    // The outcome is compared, not the flags: with a dark palette, a first portal answer of dark
    // sets both flags but emits nothing.
    const bool wasDark = isDark();
    portalAnswered_ = answered;
    portalDark_ = dark;
    if (isDark() != wasDark)
        emit isDarkChanged();
}

bool SystemColorScheme::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance()) {
        const bool wasDark = isDark();
        // Kept current even while the portal decides, so the fallback is right when the portal
        // goes away.
        paletteDark_ = paletteIsDark();
        if (isDark() != wasDark)
            emit isDarkChanged();
    }
    return QObject::eventFilter(watched, event);
}

bool SystemColorScheme::paletteIsDark()
{
    // The palette needs a QGuiApplication; without one, or with no application at all, the answer
    // is light.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Lightness runs from 0 to 1: a window colour of #7f7f7f (about 0.498) is dark, #808080 (about
    // 0.502) is light.
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace vondrel
