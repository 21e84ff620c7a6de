/*
 * Pins down how the dictionary orders and filters learned terms, fits them into a prompt and
 * stores them as JSON. The newest term stands first, and that order decides which terms survive a
 * small prompt budget.
 */
#include "VondrelCore/Transcript/PersonalDictionary.h"

#include <gtest/gtest.h>

using vondrel::PersonalDictionary;
using Terms = std::vector<std::string>;

TEST(PersonalDictionary, LearnTrimsPutsFirstAndReplacesOtherCasings)
{
    PersonalDictionary dictionary;
    // Terms are learned one after another, each going to the front, so the list ends up reversed.
    dictionary.learnAll({"A", "B", "C"});
    EXPECT_EQ(dictionary.terms, (Terms{"C", "B", "A"}));

    dictionary.learn("  acme corp\n");
    dictionary.learn("ACME Corp");
    EXPECT_EQ(dictionary.terms, (Terms{"ACME Corp", "C", "B", "A"}));

    // A match in another casing is removed from its old place, and the new spelling goes to the
    // front.
    dictionary.learn("b");
    EXPECT_EQ(dictionary.terms, (Terms{"b", "ACME Corp", "C", "A"}));
}

TEST(PersonalDictionary, IgnoresEmptyTermsAndGenericSpeakerLabelsOnly)
{
    PersonalDictionary dictionary;
    // A label counts after trimming, as " Speaker 4 " shows.
    for (const char* ignored : {"", "   ", "\n\t", "Speaker 3", "Speaker 12", " Speaker 4 "})
        dictionary.learn(ignored);
    EXPECT_TRUE(dictionary.terms.empty());

    // The label pattern is exact: capital S, one space, then digits to the end.
    for (const char* kept : {"speaker 3", "Speaker", "Speaker 3b", "Speaker  3"})
        dictionary.learn(kept);
    EXPECT_EQ(dictionary.terms.size(), 4u);
}

TEST(PersonalDictionary, PromptTakesAsManyLeadingTermsAsTheBudgetAllows)
{
    PersonalDictionary dictionary;
    EXPECT_EQ(dictionary.whisperInitialPrompt(224), "");

    dictionary.learnAll({"Zed", "Acme Corp", "Dana"});
    EXPECT_EQ(dictionary.whisperInitialPrompt(224), "Glossary: Dana, Acme Corp, Zed.");
    EXPECT_EQ(dictionary.whisperInitialPrompt(7), "Glossary: Dana.");
    // One less than the budget that fits "Dana" gives an empty string, not a glossary without
    // terms.
    EXPECT_EQ(dictionary.whisperInitialPrompt(6), "");
    EXPECT_EQ(dictionary.whisperInitialPrompt(3), "");
    EXPECT_EQ(dictionary.whisperInitialPrompt(-10), "");

    PersonalDictionary large;
    for (int i = 0; i < 100; ++i)
        large.learn("t" + std::to_string(i));
    const auto prompt = large.whisperInitialPrompt(224);
    // The 73 newest terms fit, t99 down to t27.
    EXPECT_EQ(std::count(prompt.begin(), prompt.end(), ','), 72) << "73 terms";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(prompt.rfind("Glossary: t99, t98", 0), 0u);
}

TEST(PersonalDictionary, JsonHasOnlyTermsAndRequiresThem)
{
    PersonalDictionary dictionary{{"Dana", "Zed"}};
    const platform::Json json = dictionary;
    EXPECT_EQ(json.dump(), R"({"terms":["Dana","Zed"]})");
    EXPECT_EQ(json.get<PersonalDictionary>(), dictionary);

    // A missing list and a list element of the wrong type are both errors; neither gives an empty
    // dictionary.
    EXPECT_THROW(platform::Json::parse(R"({"words":[]})").get<PersonalDictionary>(), platform::JsonError);
    EXPECT_THROW(platform::Json::parse(R"({"terms":[1]})").get<PersonalDictionary>(), platform::JsonError);
}
