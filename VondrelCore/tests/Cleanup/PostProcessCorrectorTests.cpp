/*
 * Checks that the corrector puts each pair's value in place of its key whatever the case of the
 * text, and that the pairs survive a trip through JSON.
 */
#include "VondrelCore/Cleanup/PostProcessCorrector.h"

#include <gtest/gtest.h>

using vondrel::PostProcessCorrector;

TEST(PostProcessCorrector, ReplacesEveryOccurrenceInAnyCaseLiterally)
{
    PostProcessCorrector corrector{{{"acme corp", "ACME Corp"}}};
    EXPECT_EQ(corrector.correct("acme corp met Acme Corp and ACME CORP."), "ACME Corp met ACME Corp and ACME Corp.");

    // Brackets, plus signs, $1 and the backslash are plain text in both key and value, not pattern
    // syntax. The pair with an empty key has no effect.
    PostProcessCorrector special{{{"c++ (v2)", "C++ $1 \\n"}, {"", "never"}}};
    EXPECT_EQ(special.correct("we use C++ (V2) daily"), "we use C++ $1 \\n daily");
}

TEST(PostProcessCorrector, AppliesLongerKeysFirstAndChainsResults)
{
    PostProcessCorrector corrector{{{"jon", "John"}, {"jon smyth", "Jon Smith"}}};
    // "jon smyth" first, then "jon" also rewrites the "Jon" it produced.
    EXPECT_EQ(corrector.correct("jon smyth and jon"), "John Smith and John");
}

TEST(PostProcessCorrector, RoundTripsThroughJsonAndRequiresPairs)
{
    PostProcessCorrector corrector{{{"kubernetis", "Kubernetes"}, {"postgres", "PostgreSQL"}}};
    auto json = platform::Json(corrector);
    EXPECT_EQ(platform::writeJson(json), R"({"pairs":{"kubernetis":"Kubernetes","postgres":"PostgreSQL"}})");
    EXPECT_EQ(json.get<PostProcessCorrector>(), corrector);
    // An object without "pairs" is an error, not an empty corrector.
    EXPECT_THROW(platform::parseJson("{}").get<PostProcessCorrector>(), platform::JsonError);
}
