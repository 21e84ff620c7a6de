#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
class BytePairModel;
}

namespace zerrant {

// The byte-pair-encoding tokenizer of a CTC model folder's tokenizer.json
// (BPE models only). Its pipeline is fixed, whatever normaliser or
// pre-tokenizer the file names: lower-casing, NFKC, "▁" for each space and
// one in front, then merges over user-perceived characters. Every string key
// (vocabulary, merge pairs, added tokens) is held in composed form (NFC), so
// precomposed and decomposed text encode alike. Immutable once loaded; safe
// to share between threads.
class BpeTokenizer {
public:
    // Reads folder/"tokenizer.json". Throws BpeTokenizerError (fileNotFound
    // with the file's path, invalidJSON for a root that is no object,
    // missingField with the field's path, unsupportedTokenizerType), and
    // passes the read's platform::FileError and the parser's
    // platform::JsonError on unchanged.
    static BpeTokenizer load(const std::filesystem::path& folder);

    // Never fails. Each final token maps to its added-token id, else its
    // vocabulary id, else the id of "<unk>" (added tokens first), else 0.
    // The flag changes nothing: no special ids are ever added.
    std::vector<int64_t> encode(std::string_view text, bool addSpecialTokens = false) const;

    // The merged tokens of a text, before the id lookup.
    std::vector<std::string> tokens(std::string_view text) const;

    // A merge rule of the file as its pair: split at the first space after
    // any leading ones ("a b c" gives a and "b c", "a  b" gives a and " b");
    // nothing unless both parts are non-empty.
    static std::optional<std::pair<std::string, std::string>> mergeRule(std::string_view rule);

private:
    BpeTokenizer(std::unordered_map<std::string, int64_t> vocabulary,
        std::vector<std::pair<std::string, std::string>> merges, std::unordered_map<std::string, int64_t> addedTokens);

    int64_t idOf(const std::string& token) const;

    std::shared_ptr<const platform::BytePairModel> model_;
    std::unordered_map<std::string, int64_t> addedTokens_;
};

} // namespace zerrant
