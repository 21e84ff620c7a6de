/*
 * Copies a prebuilt set of speaker models to where they are wanted and reads each voice's
 * arguments from a text file. Both sources are paths fixed at build time by macros.
 */
#include "ZerrantAudio/Testing/TwoVoiceDiarizer.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerCheckpoints.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zerrant::testsupport::TwoVoiceDiarizer {

namespace fs = std::filesystem;

fs::path repository() { return ZERRANT_TWO_VOICE_DIARIZER; }

fs::path writeRepository(const fs::path& folder)
{
    fs::create_directories(folder);
    for (const auto& entry : fs::recursive_directory_iterator(repository())) {
        // The walk reaches a directory before its contents, so each parent exists by the time a
        // file is copied. A top-level "stamp" is left out.
        const auto relative = entry.path().lexically_relative(repository());
        if (entry.is_directory())
            fs::create_directories(folder / relative);
        else if (relative != "stamp")
            fs::copy_file(entry.path(), folder / relative, fs::copy_options::overwrite_existing);
    }
    return folder;
}

// The members are initialised before this body runs, so localFolder() is looked up with the
// temporary home already in the environment.
PlacedHome::PlacedHome() { writeRepository(OfflineDiarizerCheckpoints::localFolder()); }

std::vector<std::string> voiceArguments(int voice)
{
    std::ifstream file(ZERRANT_TWO_VOICES);
    std::string line;
    int index = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        // The index counts voice lines, not blank or # lines.
        if (index++ != voice)
            continue;
        std::vector<std::string> arguments;
        std::istringstream words(line);
        for (std::string word; words >> word;)
            arguments.push_back(word);
        return arguments;
    }
    // A file that cannot be opened ends here too.
    throw std::out_of_range("No voice " + std::to_string(voice) + " in " ZERRANT_TWO_VOICES);
}

} // namespace zerrant::testsupport::TwoVoiceDiarizer
