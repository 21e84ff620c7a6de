#pragma once

#include "VondrelMac/ContentView/SidebarFilter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

class AppState;
class SidebarRowsModel;

// What the sidebar shows and does, read from the state: the three filter
// rows with their counts, the folder rows with theirs, the six most frequent
// learned speakers, and the status rows (the transcription line, the local
// model line, then one card per model downloading: the catalogue's order,
// then unknown ids by id). It follows the change signals of the library
// (recordings, folders, assignments, learned speakers), the two status
// texts and the local model manager (catalogue, download states), and the
// window's filter it is given, which marks the selected row. It also holds
// the sidebar's own view state, the folder being renamed and the rename
// text, so QML makes one per sidebar. It never writes the filter: choosing a
// row, and deleting the folder the filter names, ask the host through
// filterChosen.
class SidebarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("VondrelMac/State/AppState.h")
    Q_MOC_INCLUDE("VondrelMac/Sidebar/SidebarRowsModel.h")
    Q_PROPERTY(vondrel::AppState* state READ state WRITE setState NOTIFY stateChanged)
    // The window's filter: one of MainWindowRules.sidebarFilters, with the
    // folder's id or the person's name.
    Q_PROPERTY(QString filterName READ filterName WRITE setFilterName NOTIFY filterChanged)
    Q_PROPERTY(QString filterValue READ filterValue WRITE setFilterValue NOTIFY filterChanged)
    Q_PROPERTY(vondrel::SidebarRowsModel* filters READ filters CONSTANT)
    Q_PROPERTY(vondrel::SidebarRowsModel* folders READ folders CONSTANT)
    Q_PROPERTY(vondrel::SidebarRowsModel* people READ people CONSTANT)
    Q_PROPERTY(vondrel::SidebarRowsModel* status READ status CONSTANT)
    Q_PROPERTY(bool hasPeople READ hasPeople NOTIFY peopleChanged)
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    // The folder whose name is being edited ("" for none) and the field's text.
    Q_PROPERTY(QString renamingFolderID READ renamingFolderID NOTIFY renamingChanged)
    Q_PROPERTY(QString renamingText READ renamingText WRITE setRenamingText NOTIFY renamingTextChanged)
    // The key text of the menus' "Settings…".
    Q_PROPERTY(QString settingsHint READ settingsHint CONSTANT)

public:
    static constexpr size_t peopleShown = 6;

    explicit SidebarModel(QObject* parent = nullptr);
    explicit SidebarModel(AppState& state, QObject* parent = nullptr);
    ~SidebarModel() override;

    AppState* state() const { return state_; }
    void setState(AppState* state);
    QString filterName() const;
    void setFilterName(const QString& name);
    const QString& filterValue() const { return filterValue_; }
    void setFilterValue(const QString& value);

    SidebarRowsModel* filters() const { return filters_; }
    SidebarRowsModel* folders() const { return folders_; }
    SidebarRowsModel* people() const { return people_; }
    SidebarRowsModel* status() const { return status_; }
    bool hasPeople() const;
    bool hasStatus() const;
    const QString& renamingFolderID() const { return renamingFolderID_; }
    const QString& renamingText() const { return renamingText_; }
    void setRenamingText(const QString& text);
    static QString settingsHint();

    // ---- Rules ------------------------------------------------------------------------
    // Equal filters: the same case and, for a folder or a person, the same
    // payload (exact, case-sensitive); payload-less cases ignore theirs.
    static bool filtersEqual(SidebarFilter a, std::string_view aValue, SidebarFilter b, std::string_view bValue);
    // The colour name of a new folder when `folderCount` folders exist.
    static std::string newFolderColor(size_t folderCount);
    // A status text with "Download" in it (case-sensitive) shows a spinner.
    static bool showsSpinner(std::string_view statusText);

    // ---- What the sidebar does ---------------------------------------------------------
    // Asks the host for the filter (filterChosen) unless it is the one in force.
    Q_INVOKABLE void select(const QString& filter, const QString& value);
    // Appends "New Folder" in the next colour; the filter and renaming stay.
    Q_INVOKABLE void createNewFolder();
    // The field moves to the folder, holding its name; an unknown id changes nothing.
    Q_INVOKABLE void beginRename(const QString& folderID);
    // Stores the rename text as typed (an unknown folder is left alone) and closes the field.
    Q_INVOKABLE void commitRename(const QString& folderID);
    // Deletes the folder with its assignments; a filter naming it falls back to all.
    Q_INVOKABLE void deleteFolder(const QString& folderID);
    // The sidebar left the window: no field, an empty text.
    Q_INVOKABLE void resetRenaming();

signals:
    void stateChanged();
    void filterChanged();
    void peopleChanged();
    void statusChanged();
    void renamingChanged();
    void renamingTextChanged();
    // The host sets its filter to this.
    void filterChosen(const QString& filter, const QString& value);

private:
    void updateFilters();
    void updateFolders();
    void updatePeople();
    void updateStatus();
    void updateSelection();
    bool isSelected(SidebarFilter filter, std::string_view value) const;

    QPointer<AppState> state_;
    std::vector<QMetaObject::Connection> connections_;
    std::optional<SidebarFilter> filter_ = SidebarFilter::all;
    QString filterValue_;
    QString renamingFolderID_;
    QString renamingText_;
    SidebarRowsModel* filters_;
    SidebarRowsModel* folders_;
    SidebarRowsModel* people_;
    SidebarRowsModel* status_;
};

} // namespace vondrel
