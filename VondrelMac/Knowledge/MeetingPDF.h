#pragma once

#include <string>
#include <string_view>

namespace vondrel {

// `text` set as plain text in the system font at 12 points, black on white,
// on as many US Letter pages (612 x 792 points, 36-point margins) as it
// needs; the PDF's bytes, or empty text when no PDF could be painted.
std::string plainTextPDF(std::string_view text, std::string_view title);

} // namespace vondrel
