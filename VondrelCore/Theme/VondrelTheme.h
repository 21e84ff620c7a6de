#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace vondrel {

// The role colours of the interface for one colour scheme. Screens make one
// from the window's scheme and hand it down as `theme`; every other scheme
// than dark answers the light colours. The scheme-independent colours
// (accent, speakers, source kinds) are static and also offered on each theme.
class VondrelTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Scheme scheme READ scheme WRITE setScheme NOTIFY schemeChanged)
    Q_PROPERTY(bool isDark READ isDark NOTIFY schemeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY schemeChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY schemeChanged)
    Q_PROPERTY(QColor surfaceAlt READ surfaceAlt NOTIFY schemeChanged)
    Q_PROPERTY(QColor card READ card NOTIFY schemeChanged)
    Q_PROPERTY(QColor text READ text NOTIFY schemeChanged)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY schemeChanged)
    Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY schemeChanged)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY schemeChanged)
    Q_PROPERTY(QColor divider READ divider NOTIFY schemeChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QList<QColor> speakerPalette READ speakerPalette CONSTANT)

public:
    enum Scheme {
        Light,
        Dark
    };
    Q_ENUM(Scheme)

    enum class Role {
        Background,
        Surface,
        SurfaceAlt,
        Card,
        Text,
        TextSecondary,
        TextTertiary,
        Hairline,
        Divider
    };

    explicit VondrelTheme(QObject* parent = nullptr);
    VondrelTheme(Scheme scheme, QObject* parent = nullptr);

    Scheme scheme() const { return scheme_; }
    void setScheme(Scheme scheme);
    bool isDark() const { return scheme_ == Dark; }

    static QColor roleColor(Role role, Scheme scheme);

    QColor background() const { return roleColor(Role::Background, scheme_); }
    QColor surface() const { return roleColor(Role::Surface, scheme_); }
    QColor surfaceAlt() const { return roleColor(Role::SurfaceAlt, scheme_); }
    QColor card() const { return roleColor(Role::Card, scheme_); }
    QColor text() const { return roleColor(Role::Text, scheme_); }
    QColor textSecondary() const { return roleColor(Role::TextSecondary, scheme_); }
    QColor textTertiary() const { return roleColor(Role::TextTertiary, scheme_); }
    QColor hairline() const { return roleColor(Role::Hairline, scheme_); }
    QColor divider() const { return roleColor(Role::Divider, scheme_); }

    static QColor accent();
    static QList<QColor> speakerPalette();

    // The palette entry of a speaker number, cycling every four speakers.
    // Negative numbers continue the cycle backwards (-1 is the last colour).
    Q_INVOKABLE static QColor speakerColor(qint64 index);

    // The colour of a recording's source kind, matched whole and without
    // regard to case; unknown kinds get the accent.
    Q_INVOKABLE static QColor sourceColor(const QString& kind);

signals:
    void schemeChanged();

private:
    Scheme scheme_ = Light;
};

} // namespace vondrel
