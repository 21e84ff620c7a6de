#pragma once

#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Areas/Problem.h"

#include <exception>
#include <string>
#include <string_view>

namespace vondrel {

// Why notes that were made without being asked for (after a recording, an
// import, a batch item) were not written, in the two forms the window shows:
// one short line for the notice, told once for each cause however many
// meetings it stops, and the whole reason for the meeting's notes area,
// beside the control that fixes it. Kept with the meeting in the library
// file, so that the next start says it too.
struct NotesFailure {
    // What stopped the notes; one notice speaks for every meeting of a cause.
    enum class Cause {
        // The local model is not running (none active, its file or the engine missing, loading).
        localModel,
        // The chosen cloud model has no API key.
        apiKey,
        // Offline mode keeps the chosen cloud model from answering.
        offline,
        // Too little was said to make notes of.
        shortTranscript,
        // The model was asked and failed.
        request,
        // The model's server could not be reached (no network, an unknown host).
        network,
        // The program quit while they were being made or waited their turn.
        quit
    };
    // Where the user fixes it; "" when trying again is all there is.
    static const char* fixOf(Cause cause);
    // The fix's button text; "" without a fix.
    static const char* fixLabelOf(Cause cause);

    Cause cause = Cause::request;
    // The reason in full, as the provider or the model gave it.
    std::string reason;

    // The notice's line, about every meeting it covers.
    std::string notice() const;
    // What the notice's causes of notes begin with.
    static constexpr const char* kCausePrefix = "notes.";
    // The failure as the window's notice tells it, for the meeting.
    Problem problem(const platform::Uuid& meeting) const;
    // For the meeting's notes area: the reason, after what did not happen.
    std::string advice() const;

    // The failure that choosing a provider threw (a BackendError says which
    // cause; anything else is a failed request).
    static NotesFailure ofProvider(const std::exception& error);
    static NotesFailure ofRequest(const std::exception& error);
    static NotesFailure offlineMode(std::string reason);
    // What stands for notes under way, should the program quit before they are written.
    static NotesFailure cutShort();

    // The form the library file keeps, and back; a cause the file names but
    // this program does not know reads as a failed request.
    NotesNotWritten stored() const;
    static NotesFailure of(const NotesNotWritten& stored);
    static const char* nameOf(Cause cause);
    static Cause causeNamed(std::string_view name);

    bool operator==(const NotesFailure&) const = default;
};

} // namespace vondrel
