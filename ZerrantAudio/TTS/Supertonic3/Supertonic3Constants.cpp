/*
 * Holds the engine's language lists as function-local statics, built on the first call and then
 * shared by reference, so start-up code in another source file cannot meet them unbuilt.
 */
#include "ZerrantAudio/TTS/Supertonic3/Supertonic3Constants.h"

namespace zerrant::Supertonic3Constants {

const std::vector<std::string>& supportedLanguages()
{
    static const std::vector<std::string> codes{"en", "ko", "ja", "ar", "bg", "cs", "da", "de", "el", "es", "et",
        "fi", "fr", "hi", "hr", "hu", "id", "it", "lt", "lv", "nl", "pl", "pt", "ro", "ru", "sk", "sl", "sv", "tr",
        "uk", "vi", "na"};
    return codes;
}

const std::set<std::string>& shortChunkLanguages()
{
    static const std::set<std::string> codes{"ko", "ja"};
    return codes;
}

} // namespace zerrant::Supertonic3Constants
