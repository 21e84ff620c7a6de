/*
 * Rebuilds the palette's whole row list from the query, the library and the recording state, and
 * carries out the row the user chooses. Changes to these inputs lead to recompute, which replaces
 * the items and then announces the new counts. A chosen row is told apart by its item's kind, and
 * an action is recovered from the id that recompute wrote, so those strings tie the two halves
 * together.
 */
#include "VondrelMac/Overlays/PaletteModel.h"

#include "Platform/Text/TextCase.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Areas/QmlForms.h"
#include "VondrelMac/Records/MeetingDay.h"
#include "VondrelMac/Records/MenuLayout.h"
#include "VondrelMac/State/AppStateAreas.h"

#include <QMetaObject>
#include <QVariantMap>

#include <string>

namespace vondrel {

namespace {

// Each role's name, which is also the key of the row's item.
const QHash<int, QByteArray>& paletteRoles()
{
    using M = PaletteModel;
    // The names double as item keys, so a new role needs an entry here and the same key in both
    // maps that recompute builds.
    static const QHash<int, QByteArray> roles = {{M::IdRole, "id"}, {M::KindRole, "kind"}, {M::SectionRole, "section"},
        {M::RecordingIDRole, "recordingID"}, {M::TitleRole, "title"}, {M::DetailRole, "detail"}, {M::IconRole, "icon"},
        {M::SourceRole, "source"}, {M::ShortcutRole, "shortcut"}};
    return roles;
}

// The palette's actions in order: the row's action name, its symbol, its
// label (the first one's while nothing records) and the menu command whose
// binding is its hint: the one of the menu item of the same name, so that
// "New Recording" shows the key the File menu and the shortcuts card give
// it, and "Stop Recording" the Recording menu's.
struct PaletteAction {
    const char* name;
    const char* icon;
    const char* label;
    const char* command;
};

constexpr PaletteAction paletteActions[] = {
    {"toggleRecording", "mic.fill", "New Recording", "newRecording"},
    {"importAudio", "square.and.arrow.down", "Import Audio", "importAudio"},
    {"aiModels", "cpu", "AI Models", "aiModels"},
    {"search", "magnifyingglass", "Search", "find"},
    {"mcpServer", "point.3.connected.trianglepath.dotted", "MCP Server", "mcpServer"},
    {"recipes", "list.bullet.rectangle", "Recipes", "recipes"},
};

const char* paletteSourceSymbol(RecordingSource source)
{
    switch (source) {
    case RecordingSource::macSystem: return "display";
    case RecordingSource::iosMic: return "mic.fill";
    case RecordingSource::iosPhoneCall: return "phone.fill";
    case RecordingSource::upload: return "arrow.down.circle";
    }
    // Reached only by a value outside the enumerators above; with no default label, the compiler
    // can warn when a new source is left out of the switch.
    return "";
}

} // namespace

PaletteModel::PaletteModel(QObject* parent)
    : IdentifiedRowsModel(parent)
{
    // Without a state the action rows can still be listed, so the model starts filled rather than
    // empty.
    recompute();
}

PaletteModel::PaletteModel(AppState& state, QObject* parent)
    : IdentifiedRowsModel(parent)
{
    setState(&state);
}

void PaletteModel::setState(AppState* state)
{
    if (state == state_)
        return;
    // Connections to the former state go first, or its changes would keep rebuilding rows that now
    // show another one. On the first call the handles are empty and disconnect merely returns
    // false.
    for (auto& connection : stateConnections_)
        disconnect(connection);
    state_ = state;
    if (state_) {
        stateConnections_[0] = connect(&state_->library(), &LibraryArea::allRecordingsChanged, this, &PaletteModel::recompute);
        // A recording's time text is worked out against the current time, so a new day needs new
        // rows even when no recording changed.
        stateConnections_[2] = connect(&state_->library(), &LibraryArea::dayChanged, this, &PaletteModel::recompute);
        stateConnections_[1] = connect(&state_->recording(), &RecordingArea::isRecordingChanged, this, &PaletteModel::recompute);
    }
    emit stateChanged();
    recompute();
}

void PaletteModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    emit queryChanged();
    recompute();
}

void PaletteModel::recompute()
{
    // A query of spaces alone trims to nothing and counts as empty. " Mee " becomes "mee", which
    // is found in "Team Meeting" because titles are lower-cased too.
    const std::string q = platform::trimmingHorizontalWhitespace(platform::lowercased(query_.toStdString()));
    const auto matches = [&](std::string_view text) { return q.empty() || platform::lowercased(text).find(q) != std::string::npos; };

    QVariantList items;
    int recordings = 0;
    if (state_) {
        const platform::Date now = state_->library().now();
        for (const auto& recording : state_->library().allRecordings()) {
            // The limit holds only for an empty query, where each recording visited adds a row, so
            // the loop ends after five. A typed query goes through the whole library and lists
            // each match.
            if (q.empty() && recordings == recordingsForEmptyQuery)
                break;
            if (!matches(recording.title))
                continue;
            const QString id = QString::fromStdString(recording.id.toString());
            items << QVariantMap{{"id", "recording/" + id}, {"kind", "recording"}, {"section", "RECORDINGS"},
                {"recordingID", id}, {"title", QString::fromStdString(recording.title)},
                {"detail", QString::fromStdString(MeetingDay::whenText(recording.relativeTime, recording.date, now)
                               + " \u00B7 " + recording.durationLabel)},
                {"icon", paletteSourceSymbol(recording.source)}, {"source", qml::toQString(rawValue(recording.source))},
                {"shortcut", QString()}};
            ++recordings;
        }
    }
    const bool isRecording = state_ && state_->recording().isRecording();
    for (const auto& action : paletteActions) {
        // The string_view makes this a comparison of text rather than of pointers. While
        // recording, the row is matched by its new label, so "stop" finds it and "new" does not,
        // but its id stays "action/toggleRecording".
        const bool stops = action.name == std::string_view("toggleRecording") && isRecording;
        const std::string label = stops ? "Stop Recording" : action.label;
        const char* command = stops ? "toggleRecording" : action.command;
        if (!matches(label))
            continue;
        items << QVariantMap{{"id", QString::fromLatin1("action/") + action.name}, {"kind", "action"}, {"section", "ACTIONS"},
            {"recordingID", QString()}, {"title", QString::fromStdString(label)}, {"detail", QString()},
            {"icon", action.icon}, {"source", QString()},
            {"shortcut", MenuLayout::keyText(MenuLayout::shortcut(command))}};
    }
    recordingCount_ = recordings;
    setItems(items);
    // Sent last, when the count and the rows are both new, because actionCount is their
    // difference: 5 recordings in 11 rows leave 6 actions.
    emit rowsChanged();
}

void PaletteModel::choose(int row)
{
    if (row < 0 || row >= count())
        return;
    // The item is copied out before any signal goes out, since a handler may change the query and
    // so replace the rows.
    const QVariantMap item = IdentifiedRowsModel::data(index(row), ItemRole).toMap();
    if (item.value("kind").toString() == u"recording") {
        emit openRecording(item.value("recordingID").toString());
        emit dismissRequested();
        return;
    }
    // Takes the part after the slash: "action/importAudio" gives "importAudio".
    const QString action = item.value("id").toString().section(u'/', 1);
    emit dismissRequested();
    runAction(action);
}

void PaletteModel::runAction(const QString& action)
{
    // Search is answered by a signal alone, so it comes before the state check and works without a
    // state.
    if (action == u"search") {
        emit searchRequested();
        return;
    }
    // A QPointer also reads null once the AppState has been destroyed.
    if (!state_)
        return;
    AppState& state = *state_;
    // The AppState is the context of the queued call, so Qt drops the call if the object is
    // destroyed before the event loop reaches it. Further down, aiModels flips its sheet, while
    // mcpServer and recipes only ever open theirs.
    if (action == u"toggleRecording")
        // Like the record button: the toggle runs once the palette has gone.
        QMetaObject::invokeMethod(&state, [&state] { state.recording().toggleRecording(); }, Qt::QueuedConnection);
    else if (action == u"importAudio")
        state.processing().importAudioFile();
    else if (action == u"aiModels")
        state.sheets().setShowModelHub(!state.sheets().showModelHub());
    else if (action == u"mcpServer")
        state.sheets().setShowMCPConfig(true);
    else if (action == u"recipes")
        state.sheets().setShowRecipeSheet(true);
}

QVariant PaletteModel::data(const QModelIndex& index, int role) const
{
    return fieldData(index, role, paletteRoles());
}

QHash<int, QByteArray> PaletteModel::roleNames() const
{
    return roleNamesWith(paletteRoles());
}

} // namespace vondrel
