#include "ZerrantAudio/ASR/CTC/ARPALanguageModel.h"

#include "ZerrantAudio/ASR/CTC/ARPAError.h"
#include "ZerrantAudio/ASR/CTC/ARPALineReader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace zerrant {

namespace {

enum class ARPASection {
    none,
    unigrams,
    bigrams,
    other
};

// The whole field as a number, in the C locale's form: no white space,
// an optional sign. Values beyond a float's range become infinite.
std::optional<float> arpaNumber(std::string_view field)
{
    if (field.size() > 1 && field.front() == '+' && field[1] != '+' && field[1] != '-')
        field.remove_prefix(1);
    const char* first = field.data();
    const char* last = field.data() + field.size();
    float value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc() && end == last)
        return value;
    if (error != std::errc::result_out_of_range || end != last)
        return std::nullopt;
    double wide = 0;
    const auto [wideEnd, wideError] = std::from_chars(first, last, wide);
    if (wideError != std::errc() || wideEnd != last)
        return std::nullopt;
    if (std::fabs(wide) > std::numeric_limits<float>::max())
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(wide > 0 ? 1 : -1));
    return static_cast<float>(wide);
}

// A back-off that is missing, not a number or not finite counts as 0.
float arpaBackoff(std::optional<std::string_view> field)
{
    if (!field)
        return 0;
    const auto value = arpaNumber(*field);
    return value && std::isfinite(*value) ? *value * ARPALanguageModel::ln10 : 0;
}

void warnMalformedARPALine(std::string_view line)
{
    ARPALanguageModel::logger().warning("Skipping malformed ARPA line: " + std::string(line));
}

} // namespace

const AppLogger& ARPALanguageModel::logger()
{
    static const AppLogger logger("ARPALanguageModel");
    return logger;
}

ARPALanguageModel ARPALanguageModel::load(const std::filesystem::path& file)
{
    const auto reader = ARPALineReader::open(file);
    if (!reader)
        throw ARPAError::cannotOpen(file);
    return read(*reader);
}

ARPALanguageModel ARPALanguageModel::read(ARPALineReader& reader)
{
    ARPALanguageModel model;
    ARPASection section = ARPASection::none;
    while (const auto line = reader.readLine()) {
        if (line->kind != ARPALineReader::Line::Kind::text) {
            warnMalformedARPALine(line->text);
            continue;
        }
        const std::string_view text = line->text;
        if (text.empty() || text.starts_with("\\data\\"))
            continue;
        if (text == "\\end\\")
            break;
        if (text.front() == '\\') {
            section = text == "\\1-grams:" ? ARPASection::unigrams
                : text == "\\2-grams:"     ? ARPASection::bigrams
                                           : ARPASection::other;
            continue;
        }
        if (text.starts_with("ngram "))
            continue;

        // Only a tab separates fields; the first four are all any order reads.
        std::array<std::string_view, 4> fields;
        std::size_t fieldCount = 0;
        for (std::size_t from = 0;;) {
            const std::size_t tab = text.find('\t', from);
            if (fieldCount < fields.size())
                fields[fieldCount] = text.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from);
            ++fieldCount;
            if (tab == std::string_view::npos || fieldCount > fields.size())
                break;
            from = tab + 1;
        }
        const auto field = [&](std::size_t index) -> std::optional<std::string_view> {
            return index < std::min(fieldCount, fields.size()) ? std::optional(fields[index]) : std::nullopt;
        };

        // Minus infinity, a probability of 0, is a value; NaN and plus
        // infinity are not.
        const auto parsed = arpaNumber(fields[0]);
        if (!parsed || std::isnan(*parsed) || *parsed == std::numeric_limits<float>::infinity()) {
            warnMalformedARPALine(text);
            continue;
        }
        const float logProb = *parsed * ln10;
        if (section == ARPASection::unigrams && fieldCount >= 2) {
            model.unigrams.insert_or_assign(std::string(fields[1]), Entry{logProb, arpaBackoff(field(2))});
        } else if (section == ARPASection::bigrams && fieldCount >= 3) {
            auto first = model.bigrams.find(fields[1]);
            if (first == model.bigrams.end())
                first = model.bigrams.emplace(std::string(fields[1]), WordTable<Entry>{}).first;
            first->second.insert_or_assign(std::string(fields[2]), Entry{logProb, arpaBackoff(field(3))});
        }
    }
    return model;
}

float ARPALanguageModel::logProb(std::string_view word, std::optional<std::string_view> prevWord) const
{
    float backoff = 0;
    if (prevWord) {
        if (const auto first = bigrams.find(*prevWord); first != bigrams.end())
            if (const auto pair = first->second.find(word); pair != first->second.end())
                return pair->second.logProb;
        if (const auto previous = unigrams.find(*prevWord); previous != unigrams.end())
            backoff = previous->second.backoff;
    }
    const auto entry = unigrams.find(word);
    return backoff + (entry != unigrams.end() ? entry->second.logProb : unseenLogProb);
}

} // namespace zerrant
