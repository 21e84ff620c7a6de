/*
 * Checks how MandarinG2pwModel turns a sentence and a list of positions into one bopomofo label
 * per polyphone. A tiny model with predictable logits is written to a temporary folder, then
 * loaded with a six-entry vocabulary and a catalogue of two characters. The tests cover the choice
 * among a character's own candidates, positions that are skipped, and errors that reach the
 * caller. The last one checks the array helpers without any model.
 */
#include "ZerrantAudio/TTS/Kokoro/Mandarin/MandarinG2pwModel.h"

#include "ZerrantAudio/Testing/MandarinG2pwTinyModel.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Float16.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace zerrant;
using platform::testsupport::thrownError;

namespace {

// 行 is id 4 and 中 id 5; labels sort as ㄏㄤˊ 0, ㄒㄧㄥˊ 1, ㄓㄨㄥ 2, ㄓㄨㄥˋ 3.
constexpr const char* g2pwVocab = "[PAD]\n[UNK]\n[CLS]\n[SEP]\n行\n中\n";
// Row order gives the order of a character's candidates, which is not the label order. 行 lists
// label 1 before label 0, so a win by label 0 can be told apart from falling back to the first
// candidate.
constexpr const char* g2pwCatalog = "行 ㄒㄧㄥˊ\n行 ㄏㄤˊ\n中 ㄓㄨㄥ\n中 ㄓㄨㄥˋ\n";

class MandarinG2pwModelTest : public testing::Test {
protected:
    // Each call writes a new model under its own number, so one test can hold several at once. The
    // default length of 16 is ample for the short sentences; the cut-off test passes its own.
    std::unique_ptr<MandarinG2pwModel> model(testsupport::MandarinG2pwTinyModel tiny = {}, int maxLength = 16)
    {
        const auto path = tiny.write(folder_.path() / (std::to_string(++written_) + ".mlmodelc"));
        return std::make_unique<MandarinG2pwModel>(platform::CompiledModel::load(path),
            MandarinBertTokenizer::parse(g2pwVocab, "vocab.txt"), MandarinPolyphoneCatalog(g2pwCatalog), maxLength);
    }

    platform::testsupport::TemporaryFolder folder_;
    int written_ = 0;
};

std::vector<std::string> g2pwChars(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

} // namespace

TEST_F(MandarinG2pwModelTest, ChoosesAmongTheCharactersCandidates)
{
    auto g2pw = model({.labelCount = 4});
    // 行's id 4 scores label 0, its second candidate: the model saw 行's own
    // token (at 中's token it would have scored label 1). 中's id 5 scores a
    // label it cannot take, so its candidates tie and the first wins.
    using Map = std::map<int, std::string>;
    // Results are keyed by position in the sentence, so the order in which positions are requested
    // does not matter.
    EXPECT_EQ(g2pw->predict(g2pwChars({"中", "行"}), {1, 0}), (Map{{0, "ㄓㄨㄥ"}, {1, "ㄏㄤˊ"}}));
    EXPECT_EQ(g2pw->predict(g2pwChars({"中", "好", "行"}), {-1, 1, 2, 3}), (Map{{2, "ㄏㄤˊ"}})) << "out of range, not in the catalogue";
    EXPECT_TRUE(g2pw->predict(g2pwChars({"中"}), {}).empty());
}

TEST_F(MandarinG2pwModelTest, CharactersCutOffByTheLengthAreSkipped)
{
    // The sentence has 600 characters and the model takes 512 tokens. Position 100 fits, but 520
    // lies past the end and gets no entry at all, not even its first candidate.
    auto g2pw = model({.labelCount = 4}, 512);
    std::vector<std::string> sentence(600, "好");
    sentence[100] = "行";
    sentence[520] = "行";
    EXPECT_EQ(g2pw->predict(sentence, {520, 100}), (std::map<int, std::string>{{100, "ㄏㄤˊ"}}));
}

TEST_F(MandarinG2pwModelTest, CandidatesBeyondTheLogitsAreIgnored)
{
    // One logit: 行's candidate 1 lies beyond it, 0 wins; all of 中's lie
    // beyond, so its first candidate stays.
    auto g2pw = model({.labelCount = 1});
    // Unlike a character that was cut off, 中 still gets an entry here, because its token was seen
    // by the model.
    EXPECT_EQ(g2pw->predict(g2pwChars({"行", "中"}), {0, 1}), (std::map<int, std::string>{{0, "ㄏㄤˊ"}, {1, "ㄓㄨㄥ"}}));
}

TEST_F(MandarinG2pwModelTest, FailuresPropagate)
{
    // 行 has candidates, so the model does run, and the missing output is noticed when its result
    // is read.
    auto renamed = model({.outputName = "scores"});
    const auto missing = thrownError<MandarinG2pwModel::InferenceError>([&] { renamed->predict(g2pwChars({"行"}), {0}); });
    ASSERT_TRUE(missing);
    EXPECT_STREQ(missing->what(), "g2pW model output 'logits' is missing");
    auto failing = model({.failing = true});
    EXPECT_TRUE(failing->predict(g2pwChars({"好"}), {0}).empty()) << "no candidate: the model is not run";
    // An error raised by the platform comes through with its own type, not as InferenceError, so a
    // caller that wants to fall back has to expect both.
    EXPECT_TRUE(thrownError<platform::ModelError>([&] { failing->predict(g2pwChars({"行"}), {0}); }));
}

TEST(MandarinG2pwModel, ArraysAndFloats)
{
    // The number of values must equal the product of the shape: 1 × 512 = 512, but three are
    // given.
    const auto error = thrownError<MandarinG2pwModel::InferenceError>([] { MandarinG2pwModel::makeInt32Array({1, 2, 3}, {1, 512}); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "g2pW shape mismatch: expected 512 elements for shape [1, 512], got 3");
    const auto array = MandarinG2pwModel::makeInt32Array({1, 2, 3, 4}, {2, 2});
    EXPECT_EQ(array.dataType(), platform::MultiArrayDataType::int32);
    // floats converts from the array's own element type, tried here with int32, double and
    // float16. The fractions used are exact in each of these types, so plain equality is enough.
    EXPECT_EQ(MandarinG2pwModel::floats(array), (std::vector<float>{1, 2, 3, 4}));
    const std::vector<double> doubles{0.5, -2.25};
    EXPECT_EQ(MandarinG2pwModel::floats(platform::MultiArray::fromValues({2}, std::span<const double>(doubles))),
        (std::vector<float>{0.5f, -2.25f}));
    const std::vector<float> halves{1.5f, -3.0f};
    EXPECT_EQ(MandarinG2pwModel::floats(platform::MultiArray::fromValues({2}, std::span<const float>(halves),
                  platform::MultiArrayDataType::float16)),
        halves);
}
