/*
 * Reads the library on the GUI thread, then searches the retrieval index and asks the model in
 * background work, hopping back to the GUI thread whenever the library or the area's state is
 * needed. storeBrief() is where a result lands, be it model text, a notice or a failure: it fills
 * activeBrief_, sets the per-event marks and clears the generating flag. Model text and notices
 * also stay in madeBriefs_, so showPreMeetingBrief() can bring one back without asking the model
 * again.
 */
#include "VondrelMac/Calendar/CalendarArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Text/DateText.h"
#include "VondrelCore/AI/AIText.h"
#include "VondrelCore/AI/PromptTemplates.h"
#include "VondrelCore/AI/TextGenerationProvider.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Support/PrintLine.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThreadCall.h"
#include "VondrelMac/Calendar/MeetingBriefGenerator.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Library/LibraryArea.h"

#include <QStringList>

#include <algorithm>

namespace vondrel {

namespace brief = MeetingBriefGenerator;

namespace {

// What the model is asked, once the library has been read.
struct BriefRequest {
    // Shared ownership keeps the client alive through generate(), which runs after the GUI-thread
    // hop that fetched it has ended.
    std::shared_ptr<TextGenerationProvider> provider;
    std::string prompt;
    std::vector<std::string> titles;
};

// The recordings a retrieval cites, in the order their chunks rank.
std::vector<platform::Uuid> citedRecordings(const RAGContext& context)
{
    // A recording keeps the place of its best-ranked chunk, and chunks without an entry in
    // sourceMap are skipped: chunks of r2, r1, r2, r3 with only r1 and r2 in the map give r2, r1.
    std::vector<platform::Uuid> ids;
    for (const TranscriptChunk& chunk : context.chunks)
        if (context.sourceMap.contains(chunk.recordingID)
            && std::find(ids.begin(), ids.end(), chunk.recordingID) == ids.end())
            ids.push_back(chunk.recordingID);
    return ids;
}

} // namespace

// Builds the brief of `event` from earlier meetings with its attendees
// (people and title matches, then what retrieval finds when indexing is
// on) in background work and stores it in activeBrief, or a notice when
// there is nothing to go on or generation fails. Once per event, unless it
// failed; a call while another brief is being made is dropped.
void CalendarArea::generatePreMeetingBrief(const CalendarEvent& event)
{
    // madeBriefs_ also holds the "no attendees" and "no meetings" notices, so an event that got
    // one is not tried again in this run.
    if (madeBriefs_.contains(event.id) || isGeneratingBrief_)
        return;
    // Raised before the early return below as well, because storeBrief() is what lowers it again.
    setIsGeneratingBrief(true);
    if (event.attendeeNames.empty()) {
        storeBrief(event, std::string(brief::noAttendeesNotice), {});
        return;
    }
    // Taken here, on the caller's thread, and moved into the task; the lambda is mutable because
    // the list is extended and cut there.
    auto candidates = brief::peopleAndTitleCandidates(event, library_.allRecordings(), library_.speakerNamesByRecording());
    IndexSearch search;
    if (services_.environment.retrievalIndexing)
        search = neighbours_.indexSearch();

    services_.background.start("Preparing the brief for " + event.title,
        [this, event, candidates = std::move(candidates), search = std::move(search)]() mutable {
            // Stays empty when indexing is off or the search fails, and the brief then rests on
            // the people and title matches alone.
            std::vector<platform::Uuid> retrieved;
            if (search) {
                try {
                    retrieved = citedRecordings(
                        search(brief::retrievalQuery(event), brief::retrievalTopK, brief::retrievalChunksPerSource));
                } catch (const platform::CancellationError&) {
                    // Passed on so that a cancelled task ends here instead of going on as if the
                    // search had merely failed.
                    throw;
                } catch (const std::exception& error) {
                    printLine(std::string("[Brief] RAG search failed (falling back to attendee-only): ") + error.what());
                }
            }

            // The library as it stands after the retrieval.
            const auto request = callOnMainThread(this, [&]() -> std::optional<BriefRequest> {
                brief::addTopicMatches(candidates, retrieved, library_.allRecordings());
                // Cut before the titles and the prompt are made, so the count and titles on the
                // card match the meetings the model was given.
                if (candidates.size() > brief::maxMeetings)
                    candidates.resize(brief::maxMeetings);
                if (candidates.empty()) {
                    storeBrief(event, std::string(brief::noMeetingsNotice), {});
                    // No request means that a notice or failure has already been stored, which
                    // leaves the background work nothing to do.
                    return std::nullopt;
                }
                BriefRequest made;
                for (const auto& candidate : candidates)
                    made.titles.push_back(candidate.first.title);
                const std::string past = brief::pastMeetingsText(candidates, library_.transcriptByRecording(),
                    library_.speakerNamesByRecording(), library_.notesByRecording(),
                    [](platform::Date date) { return platform::formatDate(date, platform::DateStyle::medium); });
                made.prompt = PromptTemplates::fill(PromptTemplates::meetingBrief,
                    {{"MEETING_TITLE", event.title}, {"ATTENDEES", aitext::joined(event.attendeeNames, ", ")},
                        {"TODAY", platform::formatDate(services_.environment.clock->wallNow(), platform::DateStyle::full)},
                        {"PAST_MEETINGS", past}});
                // Failing to get a client is stored as a failed brief, so the Brief button can try
                // again later.
                try {
                    made.provider = ai_.activeLLMClient();
                } catch (const std::exception& error) {
                    storeFailedBrief(event, error.what(), std::move(made.titles));
                    return std::nullopt;
                }
                return made;
            });
            if (!request)
                return;

            std::string content;
            // Kept apart from the text, so an error whose message is empty still counts as a
            // failure and an empty answer does not.
            std::optional<std::string> failure;
            try {
                content = request->provider->generate(std::string(brief::systemPrompt), request->prompt, brief::maxTokens);
            } catch (const platform::CancellationError&) {
                throw;
            } catch (const std::exception& error) {
                failure = error.what();
            }
            // The lambda borrows the locals by reference, which relies on callOnMainThread()
            // returning only after it has run.
            callOnMainThread(this, [&] {
                if (failure)
                    storeFailedBrief(event, *failure, request->titles);
                else
                    storeBrief(event, std::move(content), request->titles);
            });
        });
}

void CalendarArea::storeBrief(
    const CalendarEvent& event, std::string content, std::vector<std::string> pastMeetingTitles, bool failed)
{
    MeetingBrief made;
    made.id = platform::Uuid::random();
    made.meetingTitle = event.title;
    made.attendees = event.attendeeNames;
    made.generatedAt = services_.environment.clock->wallNow();
    made.content = std::move(content);
    // Counted before the next line moves the titles away.
    made.pastMeetingCount = static_cast<int64_t>(pastMeetingTitles.size());
    made.pastMeetingTitles = std::move(pastMeetingTitles);
    made.failed = failed;
    // Copied into the map before `made` is moved into activeBrief_; dismissing the shown brief
    // therefore leaves this copy in place.
    if (!failed)
        madeBriefs_[event.id] = made;
    setActiveBrief(std::move(made));
    // A failed brief can be asked for again; the loop leaves it alone.
    if (failed) {
        briefFailedForEventID_ = event.id;
    } else {
        briefGeneratedForEventID_ = event.id;
        // Only this event's failure is forgotten; a failure noted for another event still keeps
        // the loop from retrying that one.
        if (briefFailedForEventID_ == event.id)
            briefFailedForEventID_.reset();
    }
    // Lowered last, so whoever reacts to the flag finds the brief and its marks already in place.
    setIsGeneratingBrief(false);
}

void CalendarArea::storeFailedBrief(
    const CalendarEvent& event, std::string_view reason, std::vector<std::string> pastMeetingTitles)
{
    printLine("[Brief] Generation failed: " + std::string(reason));
    // With the reason "timeout" the card shows the notice and "timeout" on the line below; an
    // empty reason leaves the notice alone, without a trailing line break.
    std::string content(brief::failureNotice);
    if (!reason.empty())
        content += "\n" + std::string(reason);
    storeBrief(event, std::move(content), std::move(pastMeetingTitles), true);
}

QVariantMap CalendarArea::activeBriefForQml() const
{
    if (!activeBrief_)
        return {};
    QStringList attendees, titles;
    for (const auto& name : activeBrief_->attendees)
        attendees << QString::fromStdString(name);
    for (const auto& title : activeBrief_->pastMeetingTitles)
        titles << QString::fromStdString(title);
    // The age is worked out at each read and not stored, so it only moves on in QML when
    // activeBriefChanged is emitted; tellBriefAge() does that.
    return {{QStringLiteral("meetingTitle"), QString::fromStdString(activeBrief_->meetingTitle)},
        {QStringLiteral("attendees"), attendees},
        {QStringLiteral("secondsSinceGenerated"),
            std::chrono::duration<double>(services_.environment.clock->wallNow() - activeBrief_->generatedAt).count()},
        {QStringLiteral("content"), QString::fromStdString(activeBrief_->content)},
        {QStringLiteral("pastMeetingCount"), static_cast<qint64>(activeBrief_->pastMeetingCount)},
        {QStringLiteral("pastMeetingTitles"), titles}, {QStringLiteral("failed"), activeBrief_->failed}};
}

void CalendarArea::showPreMeetingBrief(const CalendarEvent& event)
{
    // Works even while another event's brief is being made, since nothing is generated. The copy
    // keeps its generatedAt, so its age counts from when it was made, not from when it is shown
    // again.
    if (const auto made = madeBriefs_.find(event.id); made != madeBriefs_.end()) {
        setActiveBrief(made->second);
        return;
    }
    generatePreMeetingBrief(event);
}

void CalendarArea::generatePreMeetingBrief(const QString& eventID)
{
    // Goes through showPreMeetingBrief(), because the generator itself would return without
    // showing anything for an event whose brief exists.
    if (const CalendarEvent* event = upcomingEvent(eventID))
        showPreMeetingBrief(*event);
}

void CalendarArea::tellBriefAge()
{
    if (activeBrief_)
        emit activeBriefChanged();
}

} // namespace vondrel
