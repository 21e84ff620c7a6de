/*
 * Runs the recording processor with a recogniser and a speaker function made for the test, and
 * checks which status lines it reports. The recogniser writes its samples to a store in folders
 * the test picks; where none can be written, the store holds them in memory. That news is not part
 * of the segments the recogniser returns, yet it must reach the status line during the run.
 */
#include "VondrelMac/Processing/RecordingProcessor.h"

#include "Platform/Audio/SampleStore.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Diarization/NaiveDiarizer.h"
#include "VondrelCore/Engines/TranscriptionEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace vondrel;

namespace {

// A recogniser that keeps a second of decoded audio in the given folders,
// as the real one does in the default ones.
class KeepingRecogniser : public TranscriptionEngine {
public:
    explicit KeepingRecogniser(std::vector<platform::SampleFolder> folders)
        : folders_(std::move(folders))
    {
    }
    void loadModel(const std::string&) override {}
    std::vector<TranscribedSegment> transcribe(const std::filesystem::path&, const std::optional<std::string>&,
        const std::optional<std::string>&) override
    {
        // The store is gone once this function returns, so the processor cannot ask it afterwards
        // where the samples went.
        platform::SampleStore store("recogniser-", folders_, 16000);
        // One second at 16000 samples a second; as floats of four bytes that is 64000 bytes, which
        // the expected line gives as 1 MB.
        store.write(0, std::vector<float>(16000, 0.25f));
        store.finish();
        return {{0, 1, "Hello there.", 1}};
    }
    void startStreaming(const std::optional<std::string>&) override {}
    void feed(std::span<const float>, double) override {}
    std::vector<TranscribedSegment> endStreaming() override { return {}; }

private:
    std::vector<platform::SampleFolder> folders_;
};

} // namespace

// Decoded audio held in memory, for want of a disk that takes it, is told on
// the status line beside the transcription; kept on disk, nothing is said.
TEST(RecordingProcessor, TellsBesideTheTranscriptionWhenTheDecodedAudioIsHeldInMemory)
{
    platform::testsupport::TemporaryFolder folder;
    struct Row {
        const char* name;
        std::vector<platform::SampleFolder> folders;
        bool told;
    };
    // The folder named `absent` is not created, which is what makes the second row fail to write.
    const Row rows[] = {
        {"a folder takes the samples", {{folder.path()}}, false},
        {"no folder takes them", {{folder.path() / "absent"}}, true},
    };
    // Compared as a whole, so the wording, the size and the folder's path all have to match.
    const std::string line = "Transcribing… The decoded audio is held in memory (1 MB): it could not be written to "
        + (folder.path() / "absent").string() + ".";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> statuses;
        const RecordingProcessor processor({
            [&](RecordingProcessor::Report report) {
                if (report.status)
                    statuses.push_back(*report.status);
            },
            [](const std::filesystem::path&, const std::vector<NaiveDiarizer::TimeRange>& spans) {
                return RecordingProcessor::Speakers{std::vector<int64_t>(spans.size(), 0), false};
            },
        });
        RecordingProcessor::Request request;
        request.id = platform::Uuid::random();
        // No such file is written; the recogniser above ignores the path it is given.
        request.file = folder.path() / "meeting.m4a";
        request.engine = std::make_shared<KeepingRecogniser>(row.folders);
        const auto outcome = processor.run(request);
        EXPECT_FALSE(outcome.failure);
        ASSERT_EQ(outcome.turns.size(), 1u);
        // Exactly one report is expected when the samples stay in memory, so a repeated line fails
        // as well.
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), line), row.told ? 1 : 0);
        // The plain line comes first in both rows, before any word about memory.
        EXPECT_EQ(statuses.front(), "Transcribing…");
    }
}
