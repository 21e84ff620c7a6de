/*
 * Turns the app state into four lists of row maps, held by SidebarRowsModel objects for QML to
 * show. setState connects the state's change signals to the update methods, and each of these
 * rebuilds its whole list from the state. Selection and renaming are fields of the rows, so a
 * change of either rebuilds the lists concerned too. A choice leaves as filterChosen and takes
 * effect only when the host hands the filter back through setFilterName and setFilterValue. Folder
 * edits go straight to the library.
 */
#include "VondrelMac/Sidebar/SidebarModel.h"

#include "Platform/Text/CanonicalText.h"
#include "VondrelCore/Design/ProgressText.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Theme/VondrelColors.h"
#include "VondrelMac/ContentView/RecordingFilter.h"
#include "VondrelMac/Areas/QmlForms.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/Records/DisplayUtilities.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/Records/MenuLayout.h"
#include "VondrelMac/Records/RecordingFolder.h"
#include "VondrelMac/Sidebar/SidebarRowsModel.h"
#include "VondrelMac/State/AppStateAreas.h"

#include <QColor>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <set>

namespace vondrel {

namespace {

using platform::Uuid;

struct SidebarFilterRow {
    SidebarFilter filter;
    const char* icon;
    const char* label;
};

constexpr std::array<SidebarFilterRow, 3> sidebarFilterRows{{
    {SidebarFilter::all, "square.stack", "All recordings"},
    {SidebarFilter::calls, "phone", "Calls"},
    {SidebarFilter::memos, "mic", "Voice memos"},
}};

// The order is the order in which new folders take their colours.
constexpr std::array<const char*, 4> newFolderColors{"coral", "violet", "mustard", "mint"};

QString filterRawText(SidebarFilter filter)
{
    return qml::toQString(rawValue(filter));
}

// A status line's row: its text, colour and symbol.
QVariantMap statusLineRow(const QString& id, const std::string& text, const QColor& color, const char* symbol)
{
    // The name, percentText and fraction of a download card are filled with blanks, so both kinds
    // of status row carry the same keys.
    return {{"id", id}, {"kind", "line"}, {"text", qml::toQString(text)}, {"color", color}, {"symbol", symbol},
        {"showsSpinner", SidebarModel::showsSpinner(text)}, {"name", QString()}, {"percentText", QString()},
        {"fraction", 0.0}};
}

// The rows' counts are the list's own rule: what it shows under the filter.
qint64 admittedCount(const LibraryArea& library, SidebarFilter filter, std::string_view value)
{
    // Each call walks all recordings, and updateFolders makes one call per folder, so its cost
    // grows with folders times recordings.
    return std::ranges::count_if(
        library.allRecordings(), [&](const RecordingDisplay& recording) { return admits(recording, filter, value, library); });
}

QVariantMap downloadCardRow(const std::string& modelID, const std::string& name, double progress)
{
    // The prefix keeps a model's row id apart from "transcription" and "localModel", whatever the
    // model is called.
    return {{"id", qml::toQString("download/" + modelID)}, {"kind", "download"}, {"text", QString()},
        {"color", VondrelColors::mint()}, {"symbol", "arrow.down.circle"}, {"showsSpinner", false},
        {"name", qml::toQString(name)}, {"percentText", qml::toQString(ProgressText::percentText(progress))},
        {"fraction", ProgressText::clampedFraction(progress)}};
}

} // namespace

// The four row models are children of this object, which deletes them with itself.
SidebarModel::SidebarModel(QObject* parent)
    : QObject(parent)
    , filters_(new SidebarRowsModel(this))
    , folders_(new SidebarRowsModel(this))
    , people_(new SidebarRowsModel(this))
    , status_(new SidebarRowsModel(this))
{
    // The filter rows exist even without a state, with counts of 0; the other lists start empty.
    updateFilters();
}

SidebarModel::SidebarModel(AppState& state, QObject* parent)
    : SidebarModel(parent)
{
    // The delegated constructor has created the row models by now; setState fills them at once.
    setState(&state);
}

SidebarModel::~SidebarModel() = default;

void SidebarModel::setState(AppState* state)
{
    if (state == state_)
        return;
    // Only the connections made here are cut. Without this, signals of the former state would go
    // on triggering updates.
    for (auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    // The QPointer turns null when the state is destroyed, which is why the methods below test it
    // before use.
    state_ = state;
    if (state_) {
        LibraryArea& library = state_->library();
        LocalModelManager& manager = state_->ai().localModelManager();
        const auto follow = [&](auto* sender, auto signal, void (SidebarModel::*update)()) {
            connections_.push_back(connect(sender, signal, this, update));
        };
        // Filter and folder rows both count recordings, so both follow this signal. The people
        // rows take their count from the learned speakers and follow only those.
        follow(&library, &LibraryArea::allRecordingsChanged, &SidebarModel::updateFilters);
        follow(&library, &LibraryArea::allRecordingsChanged, &SidebarModel::updateFolders);
        follow(&library, &LibraryArea::foldersChanged, &SidebarModel::updateFolders);
        follow(&library, &LibraryArea::folderAssignmentsChanged, &SidebarModel::updateFolders);
        follow(&library, &LibraryArea::learnedSpeakersChanged, &SidebarModel::updatePeople);
        follow(&state_->processing(), &ProcessingArea::transcriptionStatusChanged, &SidebarModel::updateStatus);
        follow(&state_->ai(), &AIArea::localModelStatusChanged, &SidebarModel::updateStatus);
        follow(&manager, &LocalModelManager::catalogChanged, &SidebarModel::updateStatus);
        follow(&manager, &LocalModelManager::downloadStatesChanged, &SidebarModel::updateStatus);
    }
    // The updates run for a null state too: they empty the folder, people and status lists and set
    // the filter counts to 0.
    emit stateChanged();
    updateFilters();
    updateFolders();
    updatePeople();
    updateStatus();
}

QString SidebarModel::filterName() const
{
    return filter_ ? filterRawText(*filter_) : QString();
}

void SidebarModel::setFilterName(const QString& name)
{
    // A name that matches no filter leaves filter_ empty: no row is selected and filterName reads
    // as "".
    const auto filter = fromRawValue<SidebarFilter>(name.toStdString());
    if (filter == filter_)
        return;
    filter_ = filter;
    emit filterChanged();
    updateSelection();
}

void SidebarModel::setFilterValue(const QString& value)
{
    if (value == filterValue_)
        return;
    // Name and value arrive in separate calls, and the selection is worked out after each. Between
    // the two, the new name is briefly paired with the old value, which may match no row.
    filterValue_ = value;
    emit filterChanged();
    updateSelection();
}

bool SidebarModel::hasPeople() const { return people_->count() > 0; }
bool SidebarModel::hasStatus() const { return status_->count() > 0; }

void SidebarModel::setRenamingText(const QString& text)
{
    if (text == renamingText_)
        return;
    renamingText_ = text;
    emit renamingTextChanged();
}

QString SidebarModel::settingsHint()
{
    return MenuLayout::keyText(MenuLayout::shortcut(QStringLiteral("settings")));
}

// ---- Rules -----------------------------------------------------------------------------------

bool SidebarModel::filtersEqual(SidebarFilter a, std::string_view aValue, SidebarFilter b, std::string_view bValue)
{
    if (a != b)
        return false;
    // Only these two filters need a value to tell their rows apart. So "all" with a leftover
    // folder id still equals "all" with an empty value, while two folder filters with different
    // ids differ.
    const bool carriesPayload = a == SidebarFilter::folder || a == SidebarFilter::person;
    return !carriesPayload || platform::canonicallyEqual(aValue, bValue);
}

std::string SidebarModel::newFolderColor(size_t folderCount)
{
    // The colours repeat in a cycle: 0 folders give coral, 3 give mint, 4 give coral again. It
    // depends on the count alone, so after a deletion the next folder can get a colour already in
    // use.
    return newFolderColors[folderCount % newFolderColors.size()];
}

bool SidebarModel::showsSpinner(std::string_view statusText)
{
    return statusText.find("Download") != std::string_view::npos;
}

bool SidebarModel::isSelected(SidebarFilter filter, std::string_view value) const
{
    // An empty filter_ must be ruled out before it is dereferenced.
    return filter_ && filtersEqual(*filter_, filterValue_.toStdString(), filter, value);
}

// ---- What the sidebar does ------------------------------------------------------------------

void SidebarModel::select(const QString& filter, const QString& value)
{
    const auto chosen = fromRawValue<SidebarFilter>(filter.toStdString());
    // Unknown names and the filter already in force end here, so clicking the selected row sends
    // nothing to the host.
    if (!chosen || isSelected(*chosen, value.toStdString()))
        return;
    emit filterChosen(filter, value);
}

void SidebarModel::createNewFolder()
{
    if (!state_)
        return;
    // The folders are counted before the new one is created, so the first folder gets the colour
    // for 0.
    LibraryArea& library = state_->library();
    library.createFolder(QStringLiteral("New Folder"), QStringLiteral("folder.fill"),
        qml::toQString(newFolderColor(library.folders().size())));
}

void SidebarModel::beginRename(const QString& folderID)
{
    if (!state_)
        return;
    const auto id = Uuid::fromString(folderID.toStdString());
    const auto& folders = state_->library().folders();
    // Text that does not parse as an id leaves id empty, and then no folder matches.
    const auto folder = std::ranges::find_if(folders, [&](const RecordingFolder& f) { return id && f.id == *id; });
    if (folder == folders.end())
        return;
    // The text is set before renamingChanged, so a field that opens on that signal already finds
    // the folder's name.
    setRenamingText(qml::toQString(folder->name));
    // Kept exactly as passed: updateFolders compares it as text with the id it wrote into the row,
    // so it should come from there.
    renamingFolderID_ = folderID;
    emit renamingChanged();
    updateFolders();
}

void SidebarModel::commitRename(const QString& folderID)
{
    if (state_)
        state_->library().renameFolder(folderID, renamingText_);
    // The field closes whether or not there was a state to store the name in. The text stays as it
    // is until the next beginRename or resetRenaming replaces it.
    renamingFolderID_.clear();
    emit renamingChanged();
    updateFolders();
}

void SidebarModel::deleteFolder(const QString& folderID)
{
    if (!state_)
        return;
    state_->library().deleteFolder(folderID);
    // This reads the stored filter, not the folder rows, so it still recognises the folder after
    // its deletion. The filter here stays unchanged until the host answers.
    if (isSelected(SidebarFilter::folder, folderID.toStdString()))
        emit filterChosen(filterRawText(SidebarFilter::all), QString());
}

void SidebarModel::resetRenaming()
{
    // The text is cleared even when no folder is being renamed; the signal and rebuild below are
    // needed only when one was.
    setRenamingText(QString());
    if (renamingFolderID_.isEmpty())
        return;
    renamingFolderID_.clear();
    emit renamingChanged();
    updateFolders();
}

// ---- The rows ---------------------------------------------------------------------------------

void SidebarModel::updateFilters()
{
    QVariantList items;
    for (const auto& row : sidebarFilterRows) {
        // These filters carry no value, so an empty one serves for both the count and the
        // selection.
        const qint64 count = state_ ? admittedCount(state_->library(), row.filter, {}) : 0;
        items << QVariantMap{{"id", filterRawText(row.filter)}, {"filter", filterRawText(row.filter)}, {"value", QString()},
            {"symbol", row.icon}, {"label", row.label}, {"count", count}, {"isSelected", isSelected(row.filter, {})}};
    }
    filters_->setItems(items);
}

void SidebarModel::updateFolders()
{
    QVariantList items;
    if (state_) {
        const LibraryArea& library = state_->library();
        for (const auto& folder : library.folders()) {
            // The id's text is both the row's identity and the value the filter carries, so a
            // selected row can be passed to select as it is.
            const QString id = qml::toQString(folder.id.toString());
            items << QVariantMap{{"id", id}, {"value", id}, {"name", qml::toQString(folder.name)},
                {"symbol", qml::toQString(folder.icon)}, {"color", colorForName(folder.color)},
                {"count", admittedCount(library, SidebarFilter::folder, id.toStdString())},
                {"isSelected", isSelected(SidebarFilter::folder, id.toStdString())},
                {"isRenaming", !renamingFolderID_.isEmpty() && renamingFolderID_ == id}};
        }
    }
    folders_->setItems(items);
}

void SidebarModel::updatePeople()
{
    // hasPeople reads the row count, so the old answer must be taken before setItems replaces the
    // rows.
    const bool had = hasPeople();
    QVariantList items;
    if (state_) {
        auto speakers = sortedByRecordingCount(state_->library().learnedSpeakers());
        // The test is needed because resize would also lengthen a short list: 9 speakers are cut
        // to 6, but 4 must stay 4 and not gain two blank ones.
        if (speakers.size() > peopleShown)
            speakers.resize(peopleShown);
        const auto palette = VondrelColors::speakerPalette();
        // By position: two speakers of one name are two rows.
        for (size_t position = 0; position < speakers.size(); ++position) {
            const auto& speaker = speakers[position];
            // The colour goes with the position, so a speaker who moves up the list changes
            // colour. The value is the name, so two speakers of one name are selected together.
            items << QVariantMap{{"id", QString::number(position)}, {"value", qml::toQString(speaker.name)},
                {"name", qml::toQString(speaker.name)}, {"color", palette[qsizetype(position) % palette.size()]},
                {"count", qint64(speaker.recordingCount)}, {"isSelected", isSelected(SidebarFilter::person, speaker.name)}};
        }
    }
    people_->setItems(items);
    // Sent only when the list becomes empty or stops being so; going from 3 people to 5 sends
    // nothing here.
    if (hasPeople() != had)
        emit peopleChanged();
}

void SidebarModel::updateStatus()
{
    const bool had = hasStatus();
    QVariantList items;
    if (state_) {
        if (const auto& text = state_->processing().transcriptionStatus())
            items << statusLineRow(QStringLiteral("transcription"), *text, VondrelColors::tomato(), "waveform");
        if (const auto& text = state_->ai().localModelStatus())
            items << statusLineRow(QStringLiteral("localModel"), *text, VondrelColors::violet(), "sparkles");
        const LocalModelManager& manager = state_->ai().localModelManager();
        const auto& states = manager.downloadStates();
        // A catalogue model may have no download state at all, so the lookup must allow for a
        // miss.
        const auto downloading = [&](const std::string& id) {
            const auto it = states.find(id);
            return it != states.end() && it->second.kind == ModelDownloadState::Kind::downloading;
        };
        std::set<std::string> shown;
        // The download test comes first, so shown collects only ids that got a card, and a model
        // listed twice gets one. It also guarantees that at finds the state.
        for (const auto& model : manager.catalog())
            if (downloading(model.id) && shown.insert(model.id).second)
                items << downloadCardRow(model.id, model.name, states.at(model.id).progress);
        // Picks up downloads the catalogue does not list, with the id standing in for the name. If
        // the catalogue has A and B while B and C are downloading, the cards are B, then C.
        for (const auto& [id, download] : states)
            if (download.kind == ModelDownloadState::Kind::downloading && !shown.contains(id))
                items << downloadCardRow(id, id, download.progress);
    }
    status_->setItems(items);
    if (hasStatus() != had)
        emit statusChanged();
}

void SidebarModel::updateSelection()
{
    // The status rows are left out because they cannot be selected.
    updateFilters();
    updateFolders();
    updatePeople();
}

} // namespace vondrel
