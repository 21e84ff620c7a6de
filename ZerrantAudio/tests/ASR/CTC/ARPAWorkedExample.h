/*
 * Holds a small ARPA language model as text, with tabs between its columns, and a helper that puts
 * such text on disk so that a test can load it like a model file.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

namespace zerrant::testsupport {

// Two unigrams, hello with a back-off, and the bigram "hello world".
inline constexpr std::string_view arpaWorkedExample = "\\data\\\n"
                                                      "ngram 1=2\n"
                                                      "ngram 2=1\n"
                                                      "\n"
                                                      "\\1-grams:\n"
                                                      "-1.0\thello\t-0.5\n"
                                                      "-2.0\tworld\n"
                                                      "\n"
                                                      "\\2-grams:\n"
                                                      "-0.3\thello\tworld\n"
                                                      "\n"
                                                      "\\end\\\n";

inline std::filesystem::path writeArpaFile(const std::filesystem::path& file, std::string_view bytes)
{
    // Binary mode keeps the line ends as they are. The temporary stream closes at the semicolon,
    // so the file is complete before the path is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

} // namespace zerrant::testsupport
