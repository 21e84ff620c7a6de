#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zerrant {

enum class MandarinPolyphoneCatalogLoadErrorKind { malformed };

// The g2pW model's label set ("POLYPHONIC_CHARS.txt"): every distinct
// bopomofo label once, sorted, its position being its index; per polyphonic
// character the label indices it may take, in file order.
struct MandarinPolyphoneCatalog {
    class LoadError : public platform::KindedError<LoadError, MandarinPolyphoneCatalogLoadErrorKind> {
    public:
        static LoadError malformed(std::string message)
        {
            std::string text = "POLYPHONIC_CHARS.txt parse error: " + message;
            return LoadError(Kind::malformed, std::move(message), text);
        }
        static constexpr platform::RawValueTable<Kind, 1> kindNames{"MandarinPolyphoneCatalog.LoadError", {{{Kind::malformed, "malformed"}}}};

    private:
        using KindedError::KindedError;
    };

    std::vector<std::string> chars;
    std::vector<std::string> labels;
    std::unordered_map<std::string, std::vector<int>> candidatesByChar;
    std::unordered_map<std::string, int> charIndex;

    MandarinPolyphoneCatalog() = default;
    // One "<character><spaces or tabs><label>" per line; blank lines and "#"
    // comments skipped. Throws LoadError at the first bad line.
    explicit MandarinPolyphoneCatalog(std::string_view text);
    // Reads the file as UTF-8 text (FileError), then parses it.
    static MandarinPolyphoneCatalog contentsOf(const std::filesystem::path& file);

    const std::vector<int>* candidates(const std::string& character) const;
    std::optional<std::string> label(int index) const;
    std::optional<std::string> toneNumberedLabel(int index) const;

    // The trailing tone mark as a digit: ˊ 2, ˇ 3, ˋ 4, ˙ 5; no mark appends 1.
    static std::string toneNumbered(std::string_view label);
};

} // namespace zerrant
