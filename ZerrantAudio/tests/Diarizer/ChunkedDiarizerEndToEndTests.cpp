/*
 * Runs the chunked diarizer from model download to scored result, with a loopback hub serving the
 * models. One script of turns feeds both sides of the comparison: it becomes audio for the manager
 * and reference segments for the scorer, so the two cannot drift apart. The manager's segments are
 * converted to the scorer's type and judged by their error rate. A second call on the same
 * manager, with the pitches traded between the script's voices, then shows that an id follows the
 * sound of a voice and not its place in the script.
 */
#include "ZerrantAudio/Diarizer/Chunked/DiarizerManager.h"
#include "ZerrantAudio/Diarizer/Chunked/DiarizerModels.h"
#include "ZerrantAudio/Diarizer/Evaluation/DiarizationDER.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Testing/ChunkedDiarizerTinyModels.h"

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace zerrant;
namespace chunked = zerrant::testsupport::ChunkedDiarizerTinyModels;
using platform::testsupport::ScopedEnvironment;

namespace chunked_end_to_end {

struct ScriptTurn {
    std::string voice;
    double from;
    double to;
};

// Three voices over 30 s; turns cross the 10-s and 20-s chunk boundaries by
// several seconds.
const std::vector<ScriptTurn> kScript = {
    {"a", 0.5, 4.0},
    {"b", 4.5, 6.5},
    {"a", 7.0, 13.0},
    {"b", 13.5, 16.5},
    {"c", 17.0, 22.5},
    {"b", 23.0, 24.5},
    {"a", 25.0, 29.0},
};

// Gives each scripted voice a pitch in Hz and renders the 30 s of audio. A voice missing from the
// map makes at() throw, so a caller has to name all three.
std::vector<float> perform(const std::map<std::string, double>& frequencies)
{
    std::vector<chunked::Turn> turns;
    for (const auto& turn : kScript)
        turns.push_back({frequencies.at(turn.voice), turn.from, turn.to});
    return chunked::mixedVoices(30.0, turns);
}

// With no labels the segments carry the script's own voice names. With labels, each voice needs an
// entry, as at() throws for a missing one.
std::vector<DERSpeakerSegment> reference(const std::map<std::string, std::string>& labels = {})
{
    std::vector<DERSpeakerSegment> segments;
    for (const auto& turn : kScript)
        segments.push_back({labels.empty() ? turn.voice : labels.at(turn.voice), turn.from, turn.to});
    return segments;
}

std::vector<DERSpeakerSegment> hypothesis(const DiarizationResult& result)
{
    std::vector<DERSpeakerSegment> segments;
    for (const auto& segment : result.segments)
        segments.push_back({segment.speakerId, segment.startTimeSeconds, segment.endTimeSeconds});
    return segments;
}

// The registry's base address for one scope: a failed assertion still
// hands the next test the real one.
struct RegistryBase {
    explicit RegistryBase(std::string url) { ModelRegistry::setBaseURL(std::move(url)); }
    ~RegistryBase() { ModelRegistry::setBaseURL(std::nullopt); }
};

} // namespace chunked_end_to_end

using namespace chunked_end_to_end;

TEST(ChunkedDiarizerEndToEnd, DownloadedModelsDiarizeThreeVoicesAndKeepTheirIdsInALaterCall)
{
    platform::testsupport::LoopbackHub hub;
    chunked::serveRepository(hub);
    // Declared after the hub, so it is destroyed first and the registry stops pointing at the hub
    // before the hub goes away.
    const RegistryBase base(hub.baseUrl());
    platform::testsupport::TemporaryFolder data;
    // Has to be set before the download, which puts the models under this folder, as the two URL
    // checks below confirm.
    ScopedEnvironment dataHome("XDG_DATA_HOME", data.path().string());
    ScopedEnvironment token1("HF_TOKEN", std::nullopt);
    ScopedEnvironment token2("HUGGING_FACE_HUB_TOKEN", std::nullopt);
    ScopedEnvironment token3("HUGGINGFACEHUB_API_TOKEN", std::nullopt);

    const auto models = DiarizerModels::downloadIfNeeded();
    const auto folder = data.path() / "ZerrantAudio" / "Models" / "speaker-diarization";
    EXPECT_EQ(models.segmentationModel.url(), folder / "pyannote_segmentation.mlmodelc");
    EXPECT_EQ(models.embeddingModel.url(), folder / "wespeaker_v2.mlmodelc");
    EXPECT_GT(hub.requestCount(), 0u);

    DiarizerManager manager;
    manager.initialize(models);
    const auto first = manager.performCompleteDiarization(perform({{"a", 300}, {"b", 1000}, {"c", 3000}}));
    // The frames stop 61 ms short of each chunk's end, well under 1 % of the speech.
    const auto scored = DiarizationDER::compute(reference(), hypothesis(first), 0.01, 0.5);
    EXPECT_LT(scored.der, 0.01) << "miss " << scored.miss << ", false alarm " << scored.falseAlarm << ", confusion "
                                << scored.confusion;
    ASSERT_EQ(scored.mapping.size(), 3u);
    // The scorer maps speaker id to voice. The check and the second call need the inverse.
    std::map<std::string, std::string> idOf; // voice → speaker id
    for (const auto& [id, voice] : scored.mapping)
        idOf[voice] = id;
    EXPECT_EQ(idOf, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}, {"c", "3"}}));

    // The same voices in another order keep their ids.
    const auto second = manager.performCompleteDiarization(perform({{"a", 3000}, {"b", 300}, {"c", 1000}}), 16000, 30.0);
    // The second call was given an offset of 30 s, which has to come off again before its times
    // can be compared with the script, which starts at 0.
    auto shifted = hypothesis(second);
    for (auto& segment : shifted) {
        segment.start -= 30.0;
        segment.end -= 30.0;
    }
    // The labels follow pitch: in this call "a" sounds at 3000 Hz, which was "c" in the first
    // call, so its turns must come back as id 3. Likewise "b" at 300 Hz is id 1 and "c" at 1000 Hz
    // is id 2.
    const auto again = DiarizationDER::compute(reference({{"a", idOf["c"]}, {"b", idOf["a"]}, {"c", idOf["b"]}}), shifted, 0.01, 0.5);
    EXPECT_LT(again.der, 0.01);
    for (const auto& [id, label] : again.mapping)
        EXPECT_EQ(id, label);
    EXPECT_EQ(again.mapping.size(), 3u);
    EXPECT_EQ(manager.speakerManager.speakerCount(), 3);

    // The models are on disk by now, so a repeated call must leave the hub's request count
    // unchanged.
    const auto requests = hub.requestCount();
    const auto reloaded = DiarizerModels::downloadIfNeeded();
    EXPECT_EQ(hub.requestCount(), requests);
    EXPECT_EQ(reloaded.embeddingModel.url(), folder / "wespeaker_v2.mlmodelc");
}
