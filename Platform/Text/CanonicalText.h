#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Text equality by Unicode canonical equivalence: a precomposed accented
// letter equals its decomposed form. Records whose equality compares text
// the way their users see it use these.
bool canonicallyEqual(std::string_view a, std::string_view b);
bool canonicallyEqual(const std::vector<std::string>& a, const std::vector<std::string>& b);

} // namespace platform
