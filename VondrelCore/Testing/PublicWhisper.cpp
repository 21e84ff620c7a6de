/*
 * Supplies recogniser tests with a loaded engine, sentences to speak and a way to score the
 * result. Engines are kept by model name for the life of the process, so later requests for a
 * model skip the load. A test can join the recognised segments into one text and count the words
 * it shares with what was said.
 */
#include "VondrelCore/Testing/PublicWhisper.h"

#include "Platform/Hub/Testing/PublicHub.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace vondrel::testsupport {

std::shared_ptr<QuarlekEngine> publicWhisperEngine(const std::string& model, std::string* skipped)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<QuarlekEngine>> loaded;
    // Held through the load as well, so two threads asking for the same model do not both load it.
    // Requests for other models wait too.
    std::lock_guard lock(mutex);
    if (auto found = loaded.find(model); found != loaded.end())
        return found->second;
    auto engine = std::make_shared<QuarlekEngine>(QuarlekEngine::recogniserFactory(platform::testsupport::publicModelsFolder()));
    try {
        // Covers the load alone: it is released on leaving the try block, before a failure is
        // examined.
        const platform::testsupport::PublicModelsLock downloads;
        engine->loadModel(model);
    } catch (const std::exception& error) {
        // Only an unreachable Hub becomes a null result with a reason. The pointer is written here
        // without a check, so callers must pass a valid one; on success its text is left
        // untouched.
        if (const auto reason = platform::testsupport::hubUnavailable(error)) {
            *skipped = "the public checkpoint of " + model + " is out of reach: " + *reason;
            return nullptr;
        }
        throw;
    }
    // Stored only after a successful load, so a failed attempt leaves no entry and the next call
    // tries again.
    loaded[model] = engine;
    return engine;
}

const std::vector<std::string>& meetingSentences()
{
    // Built on first use and kept until the process ends, so the returned reference stays valid.
    static const std::vector<std::string> sentences{
        "Good morning everyone, thank you for joining the weekly planning meeting.",
        "The first item on the agenda is the budget for the new office.",
        "We need to decide which supplier will deliver the furniture.",
        "Sarah has already compared the prices of three companies.",
        "The cheapest offer arrives late, so we should not choose it.",
        "Let us move on to the hiring plan for the summer.",
        "Two engineers will start in June and one designer in July.",
        "Please send your questions to the team before Friday.",
        "The customer asked for a simpler way to export their reports.",
        "We agreed to build a prototype and show it next week.",
        "Marketing wants the launch date to stay the same.",
        "The testing team found a problem with the login page.",
        "It only happens when the password contains a special character.",
        "David will fix it today and write a test for it.",
        "Our travel policy changes at the start of next month.",
        "Flights must now be booked at least two weeks in advance.",
        "Hotels should be close to the office we are visiting.",
        "The quarterly review will take place in the large conference room.",
        "Everyone should prepare a short summary of their progress.",
        "That is all for today, thank you and see you next week.",
    };
    return sentences;
}

std::string joinedText(const std::vector<TranscribedSegment>& segments)
{
    std::string text;
    // The space depends on the text gathered so far, so none leads the result: "Good" and "day"
    // give "Good day".
    for (const auto& segment : segments)
        text += (text.empty() ? "" : " ") + segment.text;
    return text;
}

size_t sharedWords(const std::string& said, const std::string& heard)
{
    auto left = platform::testsupport::scoredWords(heard);
    size_t shared = 0;
    for (const auto& word : platform::testsupport::scoredWords(said))
        if (const auto found = std::find(left.begin(), left.end(), word); found != left.end()) {
            // A matched word is used up, so a repeat needs a second occurrence. Word order does
            // not matter: if the scored words are "the plan the team" and "team the", the first
            // "the" and "team" match and the result is 2.
            left.erase(found);
            ++shared;
        }
    return shared;
}

} // namespace vondrel::testsupport
