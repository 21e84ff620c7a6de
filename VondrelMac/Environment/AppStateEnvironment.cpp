/*
 * Checks an environment for unset members by testing each required one in turn and collecting the
 * names of those that fail, so that a caller learns of all gaps at once.
 */
#include "VondrelMac/Environment/AppStateEnvironment.h"

namespace vondrel {

// Key options, the live temporary folder, the sound server, the indexing switch and the import
// copy are not checked. A new required member needs its own line here, in declared order. The
// returned views point at string literals, so they outlive the environment.
std::vector<std::string_view> AppStateEnvironment::emptyMembers() const
{
    std::vector<std::string_view> empty;
    const auto check = [&](bool set, std::string_view name) {
        if (!set)
            empty.push_back(name);
    };
    check(bool(settings), "settings");
    check(bool(keyStore), "keyStore");
    check(bool(accountFullName), "accountFullName");
    check(bool(clock), "clock");
    check(bool(makeLocalModelManager), "makeLocalModelManager");
    check(bool(makeLocalInferenceServer), "makeLocalInferenceServer");
    check(bool(makeTranscriptionEngine), "makeTranscriptionEngine");
    check(bool(makeEmbeddingService), "makeEmbeddingService");
    check(bool(makeCalendarSource), "makeCalendarSource");
    check(bool(urlOpener), "urlOpener");
    check(bool(makeDiarizationEngine), "makeDiarizationEngine");
    check(bool(makeStreamingDiarizer), "makeStreamingDiarizer");
    // Only presence counts: an optional holding an empty path passes.
    check(retrievalFolder.has_value(), "retrievalFolder");
    check(bool(libraryFileWrite), "libraryFileWrite");
    check(bool(libraryFileRead), "libraryFileRead");
    check(networkLogFile.has_value(), "networkLogFile");
    check(bool(savePanel), "savePanel");
    check(bool(openPanel), "openPanel");
    check(bool(printer), "printer");
    check(bool(makeAudioPlayer), "makeAudioPlayer");
    check(bool(fileRevealer), "fileRevealer");
    check(bool(makeSystemColorScheme), "makeSystemColorScheme");
    check(bool(detectHardware), "detectHardware");
    check(bool(loginItem), "loginItem");
    return empty;
}

} // namespace vondrel
