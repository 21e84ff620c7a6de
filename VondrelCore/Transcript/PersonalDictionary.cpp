#include "VondrelCore/Transcript/PersonalDictionary.h"

#include "Platform/Text/Regex.h"
#include "Platform/Values/JsonFields.h"

#include <QString>

#include <algorithm>

namespace vondrel {

namespace {

bool isGenericSpeakerLabel(const QString& term)
{
    static const platform::Regex pattern = *platform::Regex::compile("^Speaker \\d+$");
    return pattern.search(term.toStdString());
}

} // namespace

void PersonalDictionary::learn(const std::string& term)
{
    const QString trimmed = QString::fromStdString(term).trimmed();
    if (trimmed.isEmpty() || isGenericSpeakerLabel(trimmed))
        return;
    std::erase_if(terms, [&](const std::string& existing) {
        return QString::fromStdString(existing).compare(trimmed, Qt::CaseInsensitive) == 0;
    });
    terms.insert(terms.begin(), trimmed.toStdString());
}

void PersonalDictionary::learnAll(const std::vector<std::string>& newTerms)
{
    for (const auto& term : newTerms)
        learn(term);
}

std::string PersonalDictionary::whisperInitialPrompt(int maxTokens) const
{
    if (terms.empty() || maxTokens < 4)
        return {};
    const size_t count = std::min(terms.size(), static_cast<size_t>((maxTokens - 4) / 3));
    if (count == 0)
        return {};
    std::string prompt = "Glossary: ";
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            prompt += ", ";
        prompt += terms[i];
    }
    return prompt + ".";
}

namespace {

constexpr platform::JsonFields kPersonalDictionaryFields{platform::jsonField("terms", &PersonalDictionary::terms)};

} // namespace

void to_json(platform::Json& json, const PersonalDictionary& dictionary) { kPersonalDictionaryFields.encode(json, dictionary); }

void from_json(const platform::Json& json, PersonalDictionary& dictionary) { kPersonalDictionaryFields.decode(json, dictionary); }

} // namespace vondrel
