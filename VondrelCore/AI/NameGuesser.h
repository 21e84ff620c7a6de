#pragma once

#include "VondrelCore/AI/ClaudeClient.h"
#include "VondrelCore/AI/NameGuess.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// Asks the Anthropic API (haiku, 500 tokens, prompt caching) which names the
// conversation reveals for its anonymous speaker labels. Holds no mutable
// state; errors of the client pass through.
class NameGuesser {
public:
    explicit NameGuesser(std::shared_ptr<ClaudeClient> client);

    const std::shared_ptr<ClaudeClient>& client() const { return client_; }

    std::vector<NameGuess> guessNames(const std::string& transcript) const;

    // The answer read leniently: the text from the first "{" to the last "}"
    // as one JSON object, one guess per member (a string that is blank or
    // reads "null" in any case, and any value that is no string, gives no
    // name), sorted by label byte by byte. Anything unreadable gives an empty
    // list, never an error.
    static std::vector<NameGuess> readAnswer(std::string_view answer);

private:
    std::shared_ptr<ClaudeClient> client_;
};

} // namespace vondrel
