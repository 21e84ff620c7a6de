/*
 * Drafts a follow-up e-mail for the library's active recording and hands it to the mail composer.
 * The checks and the gathering of transcript, notes and recipients happen in the calling thread; a
 * background task then asks the model for the draft and opens the composer. The outcome returns to
 * the main thread, which owns the drafting mark and the alerts. The request methods only choose
 * the recording and pass on to the same draft.
 */
#include "VondrelMac/Knowledge/KnowledgeArea.h"

#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "VondrelCore/AI/AppleMailComposer.h"
#include "VondrelCore/AI/EmailDraftService.h"
#include "VondrelCore/AI/TextGenerationProvider.h"
#include "VondrelCore/Calendar/CalendarEvent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/Knowledge/FollowUpRecipients.h"
#include "VondrelMac/Pipeline/NoWordsHeard.h"

namespace vondrel {

using platform::Uuid;

namespace {

constexpr const char* kEmailOffline = "Offline mode is active. Switch to a local model or disable offline mode to draft emails.";
constexpr const char* kEmailFailed = "Email draft failed: ";

} // namespace

// ---- Follow-up e-mail ----------------------------------------------------------------------

void KnowledgeArea::draftFollowUpEmail()
{
    if (isDraftingEmail())
        return;
    const auto recording = library_.activeRecording();
    if (!recording)
        return;
    if (settings_.offlineBlocksSummaryModel()) {
        services_.alert(kEmailOffline);
        return;
    }
    std::string transcript = library_.transcriptForPrompt(recording->id);
    std::string notes = notesForPrompt(recording->id);
    if (!neighbours_.hasUsableTranscript(recording->id)) {
        services_.alert(NoWordsHeard::refusal(NoWordsHeard::Purpose::email, library_.recordingFile(recording->id)));
        return;
    }
    // The calendar event at the meeting's time names the recipients; without
    // one the message goes out unaddressed.
    const auto event = neighbours_.calendarEventAt(recording->date);
    // This one list serves twice: the draft service sees it while writing, and the composer gets
    // it as the recipients. An event that yields no addresses ends like no event at all.
    std::vector<std::string> attendees = event ? plainMailAddresses(event->attendeeEmails) : std::vector<std::string>{};

    setDraftingEmailRecordingID(recording->id);
    // Shared by a model client that cannot be had, right here, and by a failure the task brings
    // back. It touches the area's state, so the task must not call it from its own thread.
    const auto fail = [this](const std::string& reason) {
        services_.alert(kEmailFailed + reason);
        setDraftingEmailRecordingID(std::nullopt);
    };
    // Shared ownership: the task's copy keeps the client alive until the draft is done, whatever
    // the AI area does with its own meanwhile.
    std::shared_ptr<TextGenerationProvider> provider;
    try {
        provider = ai_.activeLLMClient();
    } catch (const std::exception& error) {
        fail(error.what());
        return;
    }
    // The task gets its own copies of title, texts and addresses, because this function has
    // returned by the time it runs.
    services_.background.start("Drafting the follow-up e-mail",
        [this, fail, provider, opener = services_.environment.urlOpener, title = recording->title,
            attendees = std::move(attendees), transcript = std::move(transcript), notes = std::move(notes)] {
            // Carries the error text across threads; empty means the composer call returned
            // without an error.
            std::optional<std::string> failure;
            try {
                const auto draft = EmailDraftService::draft(*provider, title, attendees, transcript, notes, ToneProfile{});
                AppleMailComposer(opener).compose({attendees, {}, {}, draft.subject, draft.body});
            } catch (const platform::CancellationError&) {
                throw;
            } catch (const std::exception& error) {
                failure = error.what();
            }
            runOnMainThread(this, [this, fail, failure] {
                if (failure)
                    fail(*failure);
                else
                    setDraftingEmailRecordingID(std::nullopt);
            });
        });
}

void KnowledgeArea::requestFollowUpEmail(const Uuid& recordingID)
{
    // This must come first, since the draft reads only the active recording. The selection moves
    // even when the draft is then refused.
    library_.setActiveRecordingID(recordingID);
    draftFollowUpEmail();
}

void KnowledgeArea::requestFollowUpEmail(const QString& recordingID)
{
    // Text that is not a valid ID leaves the active recording as it is and drafts nothing.
    if (const auto id = Uuid::fromString(recordingID.toStdString()))
        requestFollowUpEmail(*id);
}

} // namespace vondrel
