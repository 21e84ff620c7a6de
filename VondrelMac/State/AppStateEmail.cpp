/*
 * Drafts a follow-up e-mail for the open recording with the language model and hands it to the
 * mail composer. The checks and the gathering of transcript, notes and recipients happen before
 * the background task starts; the task works on those copies and returns to the main thread to
 * report. The isDraftingEmail flag spans both parts and keeps a second draft from starting.
 */
#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Library/LibraryArea.h"
#include "VondrelMac/Calendar/CalendarArea.h"
#include "VondrelMac/AI/AIArea.h"
#include "VondrelMac/Settings/SettingsArea.h"
#include "VondrelMac/Sheets/SheetsArea.h"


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
#include "VondrelMac/State/AppStateInternals.h"
#include "VondrelMac/State/FollowUpRecipients.h"

namespace vondrel {

using platform::Uuid;

namespace {

constexpr const char* kEmailOffline = "Offline mode is active. Switch to a local model or disable offline mode to draft emails.";
constexpr const char* kOnlySilence =
    "No usable transcript \u2014 only silence was detected. A follow-up email needs real conversation content.";
constexpr const char* kEmailFailed = "Email draft failed: ";

} // namespace

// ---- Follow-up e-mail ----------------------------------------------------------------------

void AppState::draftFollowUpEmail()
{
    if (knowledge_.isDraftingEmail)
        return;
    const auto recording = library_->activeRecording();
    if (!recording)
        return;
    // Offline mode rules out only a model that is not local; a local one may still draft.
    if (settings_->isOfflineMode() && !isLocal(settings_->aiSummaryModel())) {
        sheets_->setAlertMessage(kEmailOffline);
        return;
    }
    std::string transcript = library_->transcriptForPrompt(recording->id);
    std::string notes = appstate::notesForPrompt(library_->notesByRecording(), recording->id);
    if (!hasUsableTranscript(recording->id)) {
        sheets_->setAlertMessage(kOnlySilence);
        return;
    }
    // The calendar event at the meeting's time names the recipients; without
    // one the message goes out unaddressed.
    const auto event = calendar_->currentCalendarEvent(recording->date);
    std::vector<std::string> attendees = event ? plainMailAddresses(event->attendeeEmails) : std::vector<std::string>{};

    setIsDraftingEmail(true);
    // Changes interface state, so the task below calls it only from inside runOnMainThread().
    const auto fail = [this](const std::string& reason) {
        sheets_->setAlertMessage(kEmailFailed + reason);
        setIsDraftingEmail(false);
    };
    std::shared_ptr<TextGenerationProvider> provider;
    try {
        provider = ai_->activeLLMClient();
    } catch (const std::exception& error) {
        // The flag is already set here, so returning without fail() would block later drafts.
        fail(error.what());
        return;
    }
    // Title, attendees, transcript and notes are captured by value, so opening another recording
    // meanwhile does not alter this draft.
    background_->start("Drafting the follow-up e-mail",
        [this, fail, provider, opener = environment_->urlOpener, title = recording->title,
            attendees = std::move(attendees), transcript = std::move(transcript), notes = std::move(notes)] {
            // Carries the error's text out of the catch block to the main thread; empty means
            // success.
            std::optional<std::string> failure;
            try {
                const auto draft = EmailDraftService::draft(*provider, title, attendees, transcript, notes, ToneProfile{});
                AppleMailComposer(opener).compose({attendees, {}, {}, draft.subject, draft.body});
            } catch (const platform::CancellationError&) {
                // A cancelled task is not a failed draft, so it must not reach the alert.
                throw;
            } catch (const std::exception& error) {
                failure = error.what();
            }
            runOnMainThread(this, [this, fail, failure] {
                if (failure)
                    fail(*failure);
                else
                    setIsDraftingEmail(false);
            });
        });
}

} // namespace vondrel
