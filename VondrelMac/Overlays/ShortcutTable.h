#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vondrel {

// The keyboard shortcuts card's rows: four sections (Recording, File, View,
// Navigation), each row a label and the key text of the menu command it
// names, as the menus bind it. The table is fixed; only the key texts come
// from the menus, so the card cannot disagree with them. QML makes one and
// groups its rows by the section role. Roles: section, sectionColor, label,
// keyText, command (the menu item's id), startsSection (the section's first
// row, under which its heading goes). Every other place that names a key
// (the settings' list, the hints) reads its name and key here too.
class ShortcutTable : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count CONSTANT)

public:
    enum Role {
        SectionRole = Qt::UserRole + 1,
        SectionColorRole,
        LabelRole,
        KeyTextRole,
        CommandRole,
        StartsSectionRole,
    };

    struct Row {
        QString section;
        QColor sectionColor;
        QString label;
        // The menu item whose binding the row shows.
        QString command;
        QString keyText;
    };

    using QAbstractListModel::QAbstractListModel;

    // A line of the settings window's shortcut list: its label and the
    // commands whose keys it shows, joined by " / ".
    struct Listing {
        QString label;
        std::vector<QString> commands;
    };

    static const std::vector<Row>& rows();
    static const std::vector<Listing>& settingsListing();
    // The key text of a menu command's binding, as the menus spell it ("" for
    // a command without one), for the hints drawn outside the table.
    Q_INVOKABLE static QString keyTextFor(const QString& command);
    // The name the card gives a menu command; for one it does not list, the
    // menu item's title without its ellipsis.
    Q_INVOKABLE static QString labelFor(const QString& command);
    // The settings window's list: [{action, keys}], in order.
    Q_INVOKABLE static QVariantList settingsList();
    int count() const { return static_cast<int>(rows().size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace vondrel
