/*
 * Sorts the exceptions that stop notes into causes and gives each cause its texts and its fix.
 * ofProvider picks out the backend's own codes and leaves the rest to ofRequest. In the library
 * file a cause travels as a name, and both directions read the same table.
 */
#include "VondrelMac/Processing/NotesFailure.h"

#include "VondrelMac/AI/BackendError.h"
#include "VondrelCore/AI/EnhanceService.h"
#include "Platform/Net/HttpError.h"

#include <array>
#include <utility>

namespace vondrel {

const char* NotesFailure::fixOf(Cause cause)
{
    switch (cause) {
    case Cause::localModel:
        return "modelHub";
    case Cause::apiKey:
    case Cause::offline:
        return "settings";
    case Cause::shortTranscript:
    case Cause::request:
    case Cause::network:
    case Cause::quit:
        break;
    }
    return "";
}

const char* NotesFailure::fixLabelOf(Cause cause)
{
    // The string_view makes the comparisons below compare text; two const char pointers would
    // compare addresses. The label thus follows from fixOf, and a new fix needs its label here as
    // well.
    const std::string_view fix = fixOf(cause);
    return fix == "modelHub" ? "Open Model Hub" : fix == "settings" ? "Open Settings" : "";
}

std::string NotesFailure::notice() const
{
    switch (cause) {
    case Cause::localModel:
        return "Notes weren't written: no local model is running.";
    case Cause::apiKey:
        return "Notes weren't written: the chosen cloud model has no API key.";
    case Cause::offline:
        return "Notes weren't written: offline mode keeps the chosen cloud model from answering.";
    case Cause::shortTranscript:
        return "Notes weren't written: too little was said to make notes of.";
    case Cause::quit:
        return "Notes weren't written: Vondrel quit before they were finished.";
    case Cause::network:
        return "Notes weren't written: the model's server couldn't be reached.";
    case Cause::request:
        break;
    }
    // Reached for request, and for a value outside the enumerators.
    return "Notes weren't written: the model answered with an error.";
}

std::string NotesFailure::advice() const
{
    return "No notes were written for this meeting. " + reason;
}

NotesFailure NotesFailure::ofProvider(const std::exception& error)
{
    // The pointer form of dynamic_cast gives null for another type of exception instead of
    // throwing, so such errors drop through to ofRequest.
    if (const auto* backend = dynamic_cast<const BackendError*>(&error)) {
        // These three codes keep the error's text unchanged as the reason. Any other code, such as
        // -4, leaves the switch and is sorted by ofRequest, which puts a lead-in before the text.
        switch (backend->code()) {
        case -1:
            return {Cause::apiKey, error.what()};
        case -2:
            return {Cause::localModel, error.what()};
        case -3:
            return {Cause::offline, error.what()};
        default:
            break;
        }
    }
    return ofRequest(error);
}

NotesFailure NotesFailure::ofRequest(const std::exception& error)
{
    // Compared as text, and exactly: with anything added to the message, the error would count as
    // a failed request.
    if (error.what() == std::string_view(EnhanceService::notEnoughContent))
        return {Cause::shortTranscript, error.what()};
    // Must come before the general return, which takes whatever is left.
    if (platform::networkFailure(error))
        return {Cause::network, std::string("The model's server couldn't be reached: ") + error.what()};
    return {Cause::request, std::string("The model failed: ") + error.what()};
}

// The notice's key is the prefix and the cause's name, so offline mode gives "notes.offline".
Problem NotesFailure::problem(const platform::Uuid& meeting) const
{
    // The notice's fix of a missing key opens the key field itself.
    return {false, advice(), std::string(kCausePrefix) + nameOf(cause), notice(),
        cause == Cause::apiKey ? "apiKey" : fixOf(cause), meeting};
}

NotesFailure NotesFailure::offlineMode(std::string reason) { return {Cause::offline, std::move(reason)}; }

NotesFailure NotesFailure::cutShort() { return {Cause::quit, "Vondrel quit before they were finished."}; }

namespace {

// The names are what the library file stores, so changing one makes entries already saved under it
// read as request. A new cause needs a row and a larger array size; without a row, nameOf would
// store it as "request".
constexpr std::array<std::pair<NotesFailure::Cause, const char*>, 7> kCauseNames{{
    {NotesFailure::Cause::localModel, "localModel"},
    {NotesFailure::Cause::apiKey, "apiKey"},
    {NotesFailure::Cause::offline, "offline"},
    {NotesFailure::Cause::shortTranscript, "shortTranscript"},
    {NotesFailure::Cause::request, "request"},
    {NotesFailure::Cause::network, "network"},
    {NotesFailure::Cause::quit, "quit"},
}};

} // namespace

const char* NotesFailure::nameOf(Cause cause)
{
    for (const auto& [known, name] : kCauseNames)
        if (known == cause)
            return name;
    return "request";
}

NotesFailure::Cause NotesFailure::causeNamed(std::string_view name)
{
    for (const auto& [cause, known] : kCauseNames)
        if (name == known)
            return cause;
    return Cause::request;
}

NotesNotWritten NotesFailure::stored() const { return {nameOf(cause), reason}; }

// The reason survives even when the cause's name is unknown: {"other", "text"} becomes request
// with "text", and storing that again writes "request" as its cause.
NotesFailure NotesFailure::of(const NotesNotWritten& stored) { return {causeNamed(stored.cause), stored.reason}; }

} // namespace vondrel
