/*
 * Builds vocabulary terms and converts them to and from JSON. Decoding goes through the
 * constructor, so the lower-cased form is derived afresh from the text, and encoding leaves that
 * form out.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyTerm.h"

#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyJsonNumbers.h"

#include "Platform/Text/CanonicalText.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Values/Json.h"

namespace zerrant {

// textLowercased_ reads the member text_, not the parameter, which has been moved from by then.
// This works because the class declares text_ first. Composition runs last, since lower-casing can
// itself produce combining marks.
CustomVocabularyTerm::CustomVocabularyTerm(std::string text, std::optional<float> weight,
    std::optional<std::vector<std::string>> aliases, std::optional<std::vector<int64_t>> tokenIds,
    std::optional<std::vector<int64_t>> ctcTokenIds)
    : weight(weight)
    , aliases(std::move(aliases))
    , tokenIds(std::move(tokenIds))
    , ctcTokenIds(std::move(ctcTokenIds))
    , text_(std::move(text))
    , textLowercased_(platform::composed(platform::lowercased(text_)))
{
}

void to_json(platform::Json& json, const CustomVocabularyTerm& term)
{
    json = platform::Json::object();
    json["text"] = term.text();
    if (term.weight)
        json["weight"] = float32Json(*term.weight);
    platform::setOptional(json, "aliases", term.aliases);
    platform::setOptional(json, "tokenIds", term.tokenIds);
    platform::setOptional(json, "ctcTokenIds", term.ctcTokenIds);
}

void from_json(const platform::Json& json, CustomVocabularyTerm& term)
{
    if (!json.is_object())
        platform::throwUnexpected(json, "a term object");
    const auto text = json.find("text");
    // Unlike the optional keys, a null "text" is an error, because null is not a string. An empty
    // string is accepted.
    if (text == json.end() || !text->is_string())
        throw platform::JsonError("Missing key \"text\" or not a string.");
    std::optional<float> weight;
    if (const auto value = json.find("weight"); value != json.end() && !value->is_null()) {
        try {
            weight = float32Value(*value);
        } catch (const platform::JsonError& e) {
            // float32Value sees only the value, so the key is supplied here for the error.
            platform::throwInvalidValue("weight", e);
        }
    }
    // Assigned in one step after every key has been read, so a decoding error leaves the caller's
    // term as it was.
    term = CustomVocabularyTerm(text->get<std::string>(), weight,
        platform::optionalValue<std::vector<std::string>>(json, "aliases"),
        platform::optionalValue<std::vector<int64_t>>(json, "tokenIds"),
        platform::optionalValue<std::vector<int64_t>>(json, "ctcTokenIds"));
}

} // namespace zerrant
