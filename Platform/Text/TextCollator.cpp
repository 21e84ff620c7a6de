/*
 * Orders UTF-8 text with an ICU collator that the constructor sets up once and compare only reads.
 * If the locale's collator cannot be made the root order is tried, and without any collator
 * compare orders by bytes.
 */
#include "Platform/Text/TextCollator.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <string>

namespace platform {

struct TextCollator::Implementation {
    std::unique_ptr<icu::Collator> collator;
};

TextCollator::TextCollator(std::string_view locale)
    : implementation_(std::make_unique<Implementation>())
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale chosen = locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
    // The C locale maps to a tailoring that puts every capital first; the
    // root order is what such a user expects of names.
    if (std::string_view(chosen.getName()) == "en_US_POSIX")
        chosen = icu::Locale::getRoot();
    implementation_->collator.reset(icu::Collator::createInstance(chosen, status));
    if (U_FAILURE(status) || !implementation_->collator) {
        // ICU calls return at once on a status that has already failed, so it is cleared before
        // the second try.
        status = U_ZERO_ERROR;
        implementation_->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Done here because it changes the collator, which compare may be using from several threads
    // later.
    if (implementation_->collator)
        implementation_->collator->setStrength(icu::Collator::SECONDARY);
}

// Defined where Implementation is complete, as unique_ptr needs to delete it.
TextCollator::~TextCollator() = default;
TextCollator::TextCollator(TextCollator&&) noexcept = default;
TextCollator& TextCollator::operator=(TextCollator&&) noexcept = default;

int TextCollator::compare(std::string_view a, std::string_view b) const
{
    if (!implementation_->collator)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = implementation_->collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<int32_t>(a.size())), icu::StringPiece(b.data(), static_cast<int32_t>(b.size())),
        status);
    // A failed comparison has no usable result, so this pair is ordered by bytes.
    if (U_FAILURE(status))
        return a.compare(b);
    return result;
}

} // namespace platform
