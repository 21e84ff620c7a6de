#pragma once

#include "VondrelCore/Markdown/DelimitedRange.h"
#include "VondrelCore/Markdown/HeaderRange.h"
#include "VondrelCore/Markdown/LinkRange.h"
#include "VondrelCore/Markdown/TextRange.h"

#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

// Where inline Markdown syntax sits in a note, for styling it in place while
// the marks stay visible. Every scan is one pass of an ICU regular expression
// over the whole text; ranges count UTF-16 code units, as a QString does.
namespace vondrel::MarkdownPatterns {

std::vector<DelimitedRange> boldRanges(std::u16string_view text);
std::vector<DelimitedRange> italicRanges(std::u16string_view text);
std::vector<DelimitedRange> strikethroughRanges(std::u16string_view text);
std::vector<DelimitedRange> inlineCodeRanges(std::u16string_view text);
std::vector<DelimitedRange> codeBlockRanges(std::u16string_view text);
std::vector<HeaderRange> headerRanges(std::u16string_view text);
std::vector<LinkRange> linkRanges(std::u16string_view text);
std::vector<TextRange> bulletLineRanges(std::u16string_view text);
std::vector<TextRange> numberedLineRanges(std::u16string_view text);

// The marker at the start of a list item: the line's leading blanks, the
// bullet ("-" or "*") or the number and its dot, and the one blank after it.
// Unlike the line scans above they need no text after the blank.
std::vector<TextRange> bulletMarkerRanges(std::u16string_view text);
std::vector<TextRange> numberedMarkerRanges(std::u16string_view text);

// Indexes of the lines of `current` (split at line feeds) that differ from the
// line at the same index of `baseline`, or that `baseline` lacks. Lines are
// compared by position only and as Unicode strings (canonically equivalent
// lines are equal).
std::set<int64_t> editedLineIndices(std::u16string_view baseline, std::u16string_view current);

// The two steps the scans above share: matches of `pattern` whose group 1
// took part (content = group 1), and the whole-match ranges of a
// line-anchored pattern.
std::vector<DelimitedRange> delimitedRanges(std::u16string_view text, std::string_view pattern);
std::vector<TextRange> lineRanges(std::u16string_view text, std::string_view pattern);

// The notes are kept as UTF-8; the comparison converts them.
std::set<int64_t> editedLineIndices(std::string_view baseline, std::string_view current);

} // namespace vondrel::MarkdownPatterns
