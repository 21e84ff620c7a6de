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
// The same over UTF-16 text, unpaired surrogates included.
bool canonicallyEqual(std::u16string_view a, std::u16string_view b);

// The text in its canonical composed form (NFC): "e" and a combining acute
// accent become one "é".
std::string composed(std::string_view text);
// The compatibility composed form (NFKC): also folds width variants,
// ligatures and the like ("ﬁ" becomes "fi", a full-width "Ａ" an "A").
std::string compatibilityComposed(std::string_view text);
// The text with its diacritics removed: decomposed (NFD), nonspacing marks
// (category Mn) dropped, composed again. "Café" gives "Cafe"; spacing marks
// and letters without a decomposition ("ø", "ß") stay.
std::string foldingDiacritics(std::string_view text);

} // namespace platform
