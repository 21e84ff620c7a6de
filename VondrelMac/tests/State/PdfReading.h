#pragma once

#include "VondrelMac/tests/State/PdfParsing.h"

#include <gtest/gtest.h>

namespace vondrel::test {

// The PDF's pages; each problem of reading it fails the running test.
inline PdfDocument readPdf(const std::string& pdf)
{
    PdfDocument document = parsePdf(pdf);
    for (const auto& problem : document.problems)
        ADD_FAILURE() << problem;
    return document;
}

} // namespace vondrel::test
