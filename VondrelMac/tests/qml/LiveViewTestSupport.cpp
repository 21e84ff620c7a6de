/*
 * Feeds the live recording view by writing into the library and recording areas directly. Turns
 * are added to a copy of all transcripts, which is then handed back whole through the library's
 * setter; insights replace the previous list on each call.
 */
#include "VondrelMac/tests/qml/LiveViewTestSupport.h"

#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Recording/RecordingArea.h"
#include "VondrelMac/Records/LiveSuggestion.h"
#include "VondrelMac/State/AppState.h"

#include <QVariantMap>

#include <utility>

namespace vondrel {

using platform::Uuid;

LiveViewTestSupport::LiveViewTestSupport(AppState& state, QObject* parent)
    : QObject(parent)
    , state_(state)
{
}

QString LiveViewTestSupport::addTurn(const QString& recordingID, qint64 speaker, const QString& text)
{
    auto& library = state_.library();
    auto transcripts = library.transcriptByRecording();
    // The id must parse as a UUID, as its value is taken untested. A recording without turns gets
    // an empty list here.
    auto& turns = transcripts[Uuid::fromString(recordingID.toStdString()).value()];
    // Position decides the start: the first turn is at 0, the third at 3.0 * 2 = 6.
    const double start = 3.0 * double(turns.size());
    const Uuid id = Uuid::random();
    turns.push_back({id, TranscriptTurn::speakerLabelFor(speaker), speaker, TranscriptTurn::timestampFor(start), start,
        text.toStdString(), true});
    library.setTranscriptByRecording(std::move(transcripts));
    return QString::fromStdString(id.toString());
}

void LiveViewTestSupport::setSuggestions(const QVariantList& suggestions)
{
    std::vector<LiveSuggestion> values;
    for (const auto& item : suggestions) {
        const auto map = item.toMap();
        // A key missing from the map becomes empty text.
        values.push_back({Uuid::random(), map.value("icon").toString().toStdString(),
            map.value("category").toString().toStdString(), map.value("text").toString().toStdString(), "10:04"});
    }
    state_.recording().setLiveSuggestions(std::move(values));
}

void LiveViewTestSupport::setGeneratingSuggestions(bool value)
{
    state_.recording().setIsGeneratingSuggestions(value);
}

void LiveViewTestSupport::reset()
{
    setSuggestions({});
    setGeneratingSuggestions(false);
}

} // namespace vondrel
