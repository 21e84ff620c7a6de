#pragma once

#include <exception>
#include <string>

namespace vondrel {

// Why notes that were made without being asked for (after a recording, an
// import, a batch item) were not written, in the two forms the window shows:
// one short line for the notice, told once for each cause however many
// meetings it stops, and the whole reason for the meeting's notes area,
// beside the control that fixes it.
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
        request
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
    // For the meeting's notes area: the reason, after what did not happen.
    std::string advice() const;

    // The failure that choosing a provider threw (a BackendError says which
    // cause; anything else is a failed request).
    static NotesFailure ofProvider(const std::exception& error);
    static NotesFailure ofRequest(const std::exception& error);
    static NotesFailure offlineMode(std::string reason);
};

} // namespace vondrel
