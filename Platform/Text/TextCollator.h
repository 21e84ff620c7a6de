#pragma once

#include <memory>
#include <string_view>

namespace platform {

// Locale-aware ordering of UTF-8 text at secondary strength: letters and
// accents count, case does not ("work" and "Work" are equal, "alpha" goes
// before "Beta"). compare is const and may be called from several threads.
class TextCollator {
public:
    // An empty locale name means the user's locale.
    explicit TextCollator(std::string_view locale = {});
    ~TextCollator();
    TextCollator(TextCollator&&) noexcept;
    TextCollator& operator=(TextCollator&&) noexcept;

    // Negative, zero or positive as `a` sorts before, with or after `b`.
    int compare(std::string_view a, std::string_view b) const;

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

} // namespace platform
