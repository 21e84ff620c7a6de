/*
 * Checks how a model set gets from the hub to disk and from disk into memory, along with the
 * language lookup and error texts used on the way. Loading tests write small or broken files into
 * a temporary folder and compare the error kind, its text and the log lines. Download tests serve
 * a repository from a loopback hub and count its requests, which shows when a complete folder is
 * reused and when files are fetched again. One helper class blocks the removal of a file while it
 * lives, so that a forced download can be seen to stop before it contacts the hub.
 */
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrConfig.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrError.h"
#include "ZerrantAudio/ASR/Qwen3/Qwen3AsrModels.h"
#include "ZerrantAudio/Testing/Qwen3TinyModels.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include "Qwen3HubTest.h"

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zerrant {
namespace {

namespace fs = std::filesystem;
namespace qwen3Tiny = testsupport::Qwen3TinyModels;
using Qwen3Language = Qwen3AsrConfig::Language;

// The error `body` throws, or a failure when it throws none.
Qwen3AsrError qwen3ErrorOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const Qwen3AsrError& error) {
        return error;
    }
    // Records the failure without ending the test. The error returned next is only there because
    // the function has to return one; the test has failed by then.
    ADD_FAILURE() << "no Qwen3AsrError";
    return Qwen3AsrError::invalidVocabulary();
}

TEST(Qwen3AsrConfig, LanguagesAreFoundByCodeOrEnglishNameInAnyCase)
{
    const std::pair<const char*, std::optional<Qwen3Language>> cases[] = {
        {"de", Qwen3Language::german},
        {"DE", Qwen3Language::german},
        {"German", Qwen3Language::german},
        {"german", Qwen3Language::german},
        {"Cantonese", Qwen3Language::cantonese},
        {"YUE", Qwen3Language::cantonese},
        {"fil", Qwen3Language::filipino},
        {"Macedonian", Qwen3Language::macedonian},
        {"xx", std::nullopt},
        {"Klingon", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, language] : cases)
        EXPECT_EQ(Qwen3AsrConfig::languageFrom(text), language) << text;
    // Lookup by raw value is exact, so "EN" finds nothing here although languageFrom accepts it.
    EXPECT_EQ(Qwen3AsrConfig::fromRawValue<Qwen3Language>("EN"), std::nullopt);
    EXPECT_EQ(Qwen3AsrConfig::fromRawValue<Qwen3Language>("en"), Qwen3Language::english);
    EXPECT_EQ(Qwen3AsrConfig::allCases<Qwen3Language>.size(), 30U);
    EXPECT_EQ(Qwen3AsrConfig::englishName(Qwen3Language::romanian), "Romanian");
    EXPECT_EQ(Qwen3AsrConfig::rawValue(Qwen3Language::romanian), "ro");
}

TEST(Qwen3AsrError, DescriptionsArePrefixAndMessage)
{
    const std::pair<Qwen3AsrError, const char*> cases[] = {
        {Qwen3AsrError::modelNotFound("vocab.json"), "Qwen3-ASR model not found: vocab.json"},
        {Qwen3AsrError::encoderFailed("x"), "Audio encoder failed: x"},
        {Qwen3AsrError::decoderFailed("y"), "Decoder failed: y"},
        {Qwen3AsrError::generationFailed("Empty prompt"), "Generation failed: Empty prompt"},
        {Qwen3AsrError::invalidVocabulary(), "Invalid vocabulary file"},
    };
    for (const auto& [error, text] : cases)
        EXPECT_STREQ(error.what(), text);
    // description() names the case and quotes its message, unlike what(), which gives the readable
    // sentence.
    EXPECT_EQ(Qwen3AsrError::generationFailed("Empty prompt").description(), "generationFailed(\"Empty prompt\")");
}

class Qwen3AsrModelFiles : public ::testing::Test {
protected:
    platform::testsupport::TemporaryFolder folder;
    platform::testsupport::RecordedLog logs;
};

TEST_F(Qwen3AsrModelFiles, EmbeddingFilesOfTheWrongShapeAreRefusedWithTheirTexts)
{
    // The two sizes are the numbers written into the file header, and bytes is the length of the
    // whole file including that 8-byte header.
    struct Case {
        uint32_t vocabSize;
        uint32_t hiddenSize;
        int64_t bytes;
        Qwen3AsrErrorKind kind;
        const char* text;
    };
    // Seven bytes cannot hold the two 32-bit sizes. The sizes are compared before the length, so
    // the 8-byte files report their wrong size rather than the missing rows. The last case has a
    // good header and one row: 8 + 2048 = 2056 bytes, where 8 + 151936 * 1024 * 2 = 311164936 are
    // expected.
    const Case cases[] = {
        {151936, 1024, 7, Qwen3AsrErrorKind::invalidVocabulary, "Invalid vocabulary file"},
        {151937, 1024, 8, Qwen3AsrErrorKind::generationFailed, "Generation failed: Embedding vocab size 151937 != config 151936"},
        {151936, 1023, 8, Qwen3AsrErrorKind::generationFailed, "Generation failed: Embedding hidden size 1023 != config 1024"},
        {151936, 1024, 8 + 2048, Qwen3AsrErrorKind::generationFailed,
            "Generation failed: Embedding file size mismatch: expected 311164936, got 2056"},
    };
    for (const auto& c : cases) {
        qwen3Tiny::writeEmbeddingHeader(folder.path(), c.vocabSize, c.hiddenSize, c.bytes);
        const auto error = qwen3ErrorOf([&] { Qwen3AsrModels::loadEmbeddings(folder.path()); });
        EXPECT_EQ(error.kind(), c.kind) << c.text;
        EXPECT_STREQ(error.what(), c.text);
    }
    fs::remove(folder / "qwen3_asr_embeddings.bin");
    EXPECT_STREQ(qwen3ErrorOf([&] { Qwen3AsrModels::loadEmbeddings(folder.path()); }).what(),
        "Qwen3-ASR model not found: qwen3_asr_embeddings.bin");
}

TEST_F(Qwen3AsrModelFiles, VocabularyIsInvertedWithTheLaterKeyWinning)
{
    qwen3Tiny::writeVocabulary(folder.path());
    const auto vocabulary = Qwen3AsrModels::loadVocabulary(folder.path());
    // The file maps text to id and the loaded table maps id to text. Entries keep the byte-level
    // spelling, in which U+0120 stands for a space.
    EXPECT_EQ(vocabulary.at(qwen3Tiny::helloId), "\u0120hello");
    EXPECT_EQ(vocabulary.at(qwen3Tiny::textMarkerId), "<asr_text>");
    EXPECT_EQ(vocabulary.at(qwen3Tiny::audioCountBase + 13), "13");
    EXPECT_EQ(logs.messagesOf("Qwen3AsrModels", "Loaded vocabulary: "),
        std::vector<std::string>{"Loaded vocabulary: " + std::to_string(vocabulary.size()) + " tokens"});

    // In turn: not an object, an id as a string, a fraction, a null after a good entry, and 2^32,
    // which does not fit a 32-bit id. One bad entry is enough to refuse the whole file.
    for (const char* text : {"[1, 2]", R"({"a": "1"})", R"({"a": 1.5})", R"({"a": 1, "b": null})", R"({"a": 4294967296})"}) {
        platform::writeFileAtomically(folder / "vocab.json", text);
        EXPECT_EQ(qwen3ErrorOf([&] { Qwen3AsrModels::loadVocabulary(folder.path()); }).kind(),
            Qwen3AsrErrorKind::invalidVocabulary)
            << text;
    }
    fs::remove(folder / "vocab.json");
    EXPECT_STREQ(qwen3ErrorOf([&] { Qwen3AsrModels::loadVocabulary(folder.path()); }).what(),
        "Qwen3-ASR model not found: vocab.json");
}

TEST_F(Qwen3AsrModelFiles, TheCompiledFormIsPreferredAndAPackageIsCompiledOnceBesideIt)
{
    const platform::ModelConfiguration configuration;
    // Counts afresh at every call, so it can be asked again after more loading.
    const auto compiledLines = [&] { return logs.messagesOf("Qwen3AsrModels", "Compiling ").size(); };

    // Both forms: the compiled one loads, nothing compiles.
    qwen3Tiny::writeAudioEncoder(folder.path());
    // The last argument asks for the package form, which then lies beside the compiled one.
    qwen3Tiny::writeAudioEncoder(folder.path(), {}, true);
    const auto encoder = Qwen3AsrModels::loadOrCompile(Qwen3AsrModels::audioEncoderName, folder.path(), configuration);
    EXPECT_EQ(encoder.url(), folder / "qwen3_asr_audio_encoder_v2.mlmodelc");
    EXPECT_EQ(compiledLines(), 0U);

    // Packages alone: each compiles once, then loads from the compiled form.
    logs.forget();
    platform::testsupport::TemporaryFolder packages;
    qwen3Tiny::writeAudioEncoder(packages.path(), {}, true);
    qwen3Tiny::writeDecoder(packages.path(), {qwen3Tiny::standardScript()}, true);
    // The first round finds packages alone and compiles them; the second finds the compiled forms
    // that the first left behind.
    for (int run = 0; run < 2; ++run)
        for (const auto name : {Qwen3AsrModels::audioEncoderName, Qwen3AsrModels::decoderStatefulName}) {
            const auto model = Qwen3AsrModels::loadOrCompile(name, packages.path(), configuration);
            EXPECT_EQ(model.url(), packages / (std::string(name) + ".mlmodelc"));
            // Compiling leaves the package in place.
            EXPECT_TRUE(fs::exists(packages / (std::string(name) + ".mlpackage")));
        }
    // Two lines for four loads: the second round compiled nothing.
    EXPECT_EQ(logs.messagesOf("Qwen3AsrModels", "Compiling "),
        (std::vector<std::string>{"Compiling qwen3_asr_audio_encoder_v2.mlpackage -> .mlmodelc ...",
            "Compiling qwen3_asr_decoder_stateful.mlpackage -> .mlmodelc ..."}));
    const auto compiled = logs.messagesOf("Qwen3AsrModels", "  ");
    // Two compilations, one per model, but four loads from two rounds of two models. A freshly
    // compiled model therefore logs both a compile time and a load time.
    EXPECT_EQ(std::count_if(compiled.begin(), compiled.end(), [](const std::string& m) { return m.find(": compiled in ") != std::string::npos; }), 2);
    EXPECT_EQ(std::count_if(compiled.begin(), compiled.end(), [](const std::string& m) { return m.find(": loaded in ") != std::string::npos; }), 4);

    const auto missing = qwen3ErrorOf([&] { Qwen3AsrModels::loadOrCompile("qwen3_asr_other", packages.path(), configuration); });
    EXPECT_STREQ(missing.what(), "Qwen3-ASR model not found: qwen3_asr_other");
}

TEST_F(Qwen3AsrModelFiles, AFolderIsCompleteWithAllFourEntries)
{
    qwen3Tiny::Repository repository;
    // The folder still counts as complete without full embeddings, so this check does not vouch
    // that the table can be loaded.
    repository.fullEmbeddings = false;
    qwen3Tiny::writeRepository(folder.path(), repository);
    EXPECT_TRUE(Qwen3AsrModels::modelsExist(folder.path()));
    // Entries are taken away in the reverse of the order in which they are looked for. Each one
    // removed thus becomes the first missing entry, although those removed before it are still
    // gone.
    for (const char* entry : {"vocab.json", "qwen3_asr_embeddings.bin", "qwen3_asr_decoder_stateful.mlmodelc",
             "qwen3_asr_audio_encoder_v2.mlmodelc"}) {
        // remove_all works for a plain file and for a folder with contents alike.
        fs::remove_all(folder / entry);
        EXPECT_EQ(Qwen3AsrModels::firstMissingEntry(folder.path()), std::optional<std::string>(entry));
        EXPECT_FALSE(Qwen3AsrModels::modelsExist(folder.path()));
    }
}

TEST(Qwen3AsrModelsRoot, FallsBackToTheTemporaryFolderWithoutApplicationSupport)
{
    platform::testsupport::TemporaryFolder home;
    // No folder can be created below a plain file, not even by root, so the data folder is out of
    // reach whoever runs the test.
    platform::writeFileAtomically(home / "blocked", "a file where the data folder should be");
    {
        // The inner block ends this setting before the next one for the same variable begins.
        platform::testsupport::ScopedEnvironment data{"XDG_DATA_HOME", (home / "blocked" / "data").string()};
        EXPECT_EQ(Qwen3AsrModels::modelsRootDirectory(), fs::temp_directory_path() / "ZerrantAudio" / "Models");
    }
    platform::testsupport::ScopedEnvironment data{"XDG_DATA_HOME", home.path().string()};
    EXPECT_EQ(Qwen3AsrModels::modelsRootDirectory(), home / "ZerrantAudio" / "Models");
}

class Qwen3AsrDownloads : public testsupport::Qwen3HubTest {
protected:
    void SetUp() override
    {
        // The base class has to be set up before anything is served from its hub.
        Qwen3HubTest::SetUp();
        qwen3Tiny::Repository small;
        small.fullEmbeddings = false;
        qwen3Tiny::serveRepository(hub, Qwen3AsrVariant::f32, small);
    }
};

TEST_F(Qwen3AsrDownloads, TheDefaultFolderIsTheCataloguesAndACompleteOneFetchesNothing)
{
    const auto expected = home.path() / "ZerrantAudio" / "Models" / "qwen3-asr-0.6b" / "f32";
    EXPECT_EQ(Qwen3AsrModels::defaultCacheDirectory(Qwen3AsrVariant::f32), expected);
    // Variants are sibling folders under the same model name.
    EXPECT_EQ(Qwen3AsrModels::defaultCacheDirectory(Qwen3AsrVariant::int8), expected.parent_path() / "int8");

    EXPECT_EQ(Qwen3AsrModels::download(Qwen3AsrVariant::f32), expected);
    EXPECT_TRUE(Qwen3AsrModels::modelsExist(expected));
    EXPECT_EQ(logs.messagesOf("Qwen3AsrModels", "Downloading "),
        std::vector<std::string>{"Downloading Qwen3-ASR f32 models from HuggingFace..."});
    EXPECT_EQ(logs.messagesOf("Qwen3AsrModels", "Successfully "),
        std::vector<std::string>{"Successfully downloaded Qwen3-ASR f32 models"});

    // From here on the hub answers every request with an error. The second download succeeds and
    // the count stays the same, so a complete folder is returned without asking the hub at all.
    const auto requests = hub.requestCount();
    hub.setListingStatus(500);
    hub.setFileStatus(500);
    EXPECT_EQ(Qwen3AsrModels::download(Qwen3AsrVariant::f32), expected);
    EXPECT_EQ(hub.requestCount(), requests);
    EXPECT_EQ(logs.messagesOf("Qwen3AsrModels", "Qwen3-ASR f32 models already present at: "),
        std::vector<std::string>{"Qwen3-ASR f32 models already present at: " + expected.string()});
}

TEST_F(Qwen3AsrDownloads, ForceRefetchesAndAGivenTargetReceivesTheFiles)
{
    const auto target = home / "elsewhere" / "qwen";
    EXPECT_EQ(Qwen3AsrModels::download(Qwen3AsrVariant::f32, target), target);
    EXPECT_TRUE(Qwen3AsrModels::modelsExist(target));
    // With a target given, the default folder is not even created.
    EXPECT_FALSE(fs::exists(Qwen3AsrModels::defaultCacheDirectory(Qwen3AsrVariant::f32)));
    // Four entries and no more: neither a staging folder nor any other leftover remains beside the
    // set.
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 4);

    // force takes out the set's own entries, a package form and a staging
    // folder left behind, fetches again and leaves the caller's files.
    platform::writeFileAtomically(target / "notes.txt", "mine");
    platform::writeFileAtomically(target / "qwen3_asr_decoder_stateful.mlpackage" / "Manifest.json", "{}");
    platform::writeFileAtomically(target / ".qwen3-download" / "half.bin", "half");
    platform::writeFileAtomically(home / "elsewhere" / "keep.txt", "mine");
    // Taken just before the forced download, so that the count afterwards shows exactly one more
    // fetch of this file.
    const auto vocabularyRequests = hub.fileRequests(qwen3Tiny::hubRepository(Qwen3AsrVariant::f32), "f32/vocab.json");
    EXPECT_EQ(Qwen3AsrModels::download(Qwen3AsrVariant::f32, target, true), target);
    EXPECT_TRUE(Qwen3AsrModels::modelsExist(target));
    EXPECT_EQ(platform::readFile(target / "notes.txt"), "mine");
    EXPECT_FALSE(fs::exists(target / "qwen3_asr_decoder_stateful.mlpackage"));
    EXPECT_FALSE(fs::exists(target / ".qwen3-download"));
    // A file beside the target folder has to survive as well.
    EXPECT_TRUE(fs::exists(home / "elsewhere" / "keep.txt"));
    EXPECT_EQ(hub.fileRequests(qwen3Tiny::hubRepository(Qwen3AsrVariant::f32), "f32/vocab.json"), vocabularyRequests + 1);

    // The default folder is no different.
    const auto cache = Qwen3AsrModels::download(Qwen3AsrVariant::f32);
    platform::writeFileAtomically(cache / "notes.txt", "mine");
    // nullopt selects the default folder, which leaves room to pass the force flag after it.
    EXPECT_EQ(Qwen3AsrModels::download(Qwen3AsrVariant::f32, std::nullopt, true), cache);
    EXPECT_TRUE(Qwen3AsrModels::modelsExist(cache));
    EXPECT_EQ(platform::readFile(cache / "notes.txt"), "mine");
}

// Sets or clears a file's immutable flag; false where that cannot be done.
bool markImmutable(const fs::path& file, bool immutable)
{
    // A read-only descriptor is enough, since the flags are changed through ioctl and not by
    // writing to the file.
    const int descriptor = ::open(file.c_str(), O_RDONLY);
    if (descriptor < 0)
        return false;
    int flags = 0;
    // The present flags are read first so that only the immutable bit changes and the others are
    // written back as they were.
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        // Fails on a file system without such flags or in a process that lacks the privilege; the
        // caller then learns that the file is not protected.
        done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(descriptor);
    return done;
}

// Keeps a file from being removed while it lives: immutable where the test
// runs as root (whom no permission stops), else in a read-only folder.
class UnremovableFile {
public:
    explicit UnremovableFile(fs::path file)
        : file_(std::move(file))
        , asRoot_(::geteuid() == 0)
    {
        // Root ignores folder permissions but cannot delete an immutable file.
        if (asRoot_) {
            held_ = markImmutable(file_, true);
        } else {
            std::error_code error;
            // Deleting a file needs write permission on its folder, not on the file. Read and
            // execute stay, so the entries can still be listed and opened.
            fs::permissions(file_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec, error);
            held_ = !error;
        }
    }
    // Undoes only what the constructor achieved. Left in place, the flag or the read-only folder
    // would also keep the test's temporary folder from being cleaned up.
    ~UnremovableFile()
    {
        std::error_code ignored;
        if (held_ && asRoot_)
            markImmutable(file_, false);
        else if (held_)
            fs::permissions(file_.parent_path(), fs::perms::owner_all, ignored);
    }
    // A copy would lift the protection when it is destroyed, while the first object still counts
    // on it.
    UnremovableFile(const UnremovableFile&) = delete;
    UnremovableFile& operator=(const UnremovableFile&) = delete;

    // Has to be asked before relying on the protection, as the constructor does not throw when it
    // cannot set it up.
    bool held() const { return held_; }

private:
    fs::path file_;
    bool asRoot_;
    bool held_ = false;
};

TEST_F(Qwen3AsrDownloads, AForcedDownloadThatCannotRemoveAnEntryFailsBeforeFetching)
{
    const auto target = home / "target";
    Qwen3AsrModels::download(Qwen3AsrVariant::f32, target);
    // Taken after the first download, so any request made by the forced one would show.
    const auto requests = hub.requestCount();
    // Must stay alive through the forced download; the protection ends with the scope.
    const UnremovableFile vocabulary(target / "vocab.json");
    if (!vocabulary.held())
        GTEST_SKIP() << "no way to keep a file from being removed here";
    try {
        Qwen3AsrModels::download(Qwen3AsrVariant::f32, target, true);
        ADD_FAILURE() << "downloaded over an entry it could not remove";
    } catch (const fs::filesystem_error& error) {
        // In a read-only folder no entry can be removed, so the one reported need not be
        // vocab.json. Only the folder it lies in is compared.
        EXPECT_EQ(error.path1().parent_path(), target) << error.what();
    }
    // Old entries are removed before the hub is asked for anything, so a failed removal costs no
    // request.
    EXPECT_EQ(hub.requestCount(), requests);
}

TEST_F(Qwen3AsrDownloads, ARepositoryWithoutAnEntryFailsNamingIt)
{
    hub.remove(qwen3Tiny::hubRepository(Qwen3AsrVariant::f32), "f32/vocab.json");
    const auto target = home / "target";
    try {
        // The target does not exist yet, and force has to cope with having nothing to remove.
        Qwen3AsrModels::download(Qwen3AsrVariant::f32, target, true);
        ADD_FAILURE() << "downloaded without vocab.json";
    } catch (const std::exception& error) {
        // The exception type is left open; what matters is that its text names the entry.
        EXPECT_NE(std::string(error.what()).find("vocab.json"), std::string::npos) << error.what();
    }
    // Whatever was fetched before the failure must not pass for a complete set, or a later
    // download would reuse it.
    EXPECT_FALSE(Qwen3AsrModels::modelsExist(target));
}

} // namespace
} // namespace zerrant
