/*
 * Sends the transcript inside the speakerNames prompt and reads the free-text reply into sorted
 * guesses. The reading is a static method of its own, so it works on any answer without a client.
 */
#include "VondrelCore/AI/NameGuesser.h"

#include "Platform/Text/TextCase.h"
#include "Platform/Values/Json.h"
#include "VondrelCore/AI/AIText.h"
#include "VondrelCore/AI/PromptTemplates.h"

#include <algorithm>
#include <utility>

namespace vondrel {

using platform::lowercased;

NameGuesser::NameGuesser(std::shared_ptr<ClaudeClient> client)
    : client_(std::move(client))
{
}

std::vector<NameGuess> NameGuesser::guessNames(const std::string& transcript) const
{
    const auto reply = client_->send(ClaudeModel::haiku45,
        PromptTemplates::fill(PromptTemplates::speakerNames, {{"TRANSCRIPT", transcript}}),
        {{ClaudeMessage::Role::user, "Suggest names."}}, 500, true);
    return readAnswer(reply.text);
}

std::vector<NameGuess> NameGuesser::readAnswer(std::string_view answer)
{
    // Text around the object is cut off by position: in `Sure: {"A": "Bo"} ok` open is 6 and close
    // is 16, which gives 11 characters to parse.
    const size_t open = answer.find('{');
    const size_t close = answer.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || open >= close)
        return {};
    platform::Json object;
    try {
        object = platform::parseJson(answer.substr(open, close - open + 1));
    } catch (const platform::JsonError&) {
        // A stray brace in the surrounding prose can end here too, because it widens the span
        // beyond the object.
        return {};
    }
    if (!object.is_object())
        return {};

    std::vector<NameGuess> guesses;
    for (const auto& [label, value] : object.items()) {
        NameGuess guess{label, std::nullopt};
        if (value.is_string()) {
            auto name = aitext::trimmingWhitespace(value.get<std::string>());
            if (!name.empty() && lowercased(name) != "null")
                guess.suggestedName = std::move(name);
        }
        guesses.push_back(std::move(guess));
    }
    // Labels compare as text, so "Speaker 10" comes before "Speaker 2".
    std::sort(guesses.begin(), guesses.end(),
        [](const NameGuess& a, const NameGuess& b) { return a.speakerLabel < b.speakerLabel; });
    return guesses;
}

} // namespace vondrel
