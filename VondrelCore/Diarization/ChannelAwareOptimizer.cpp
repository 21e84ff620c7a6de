/*
 * Turns a stereo recording into one speaker timeline by treating its two channels differently.
 * diarize() splits the file, sends the left half to the wrapped engine and the right half to the
 * energy detector, then hands both results to merge(). merge() is static and touches no files, so
 * it can be used on segments from elsewhere.
 */
#include "VondrelCore/Diarization/ChannelAwareOptimizer.h"

#include "Platform/Files/TemporaryFolder.h"

#include <algorithm>
#include <map>
#include <set>

namespace vondrel {

ChannelAwareOptimizer::ChannelAwareOptimizer(
    std::shared_ptr<DiarizationEngine> underlying, StereoChannelSplitter splitter, SimpleVAD vad)
    : underlying_(std::move(underlying))
    , splitter_(splitter)
    , vad_(vad)
{
}

std::vector<DiarizationSegment> ChannelAwareOptimizer::diarize(const std::filesystem::path& stereoFile,
    std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers) const
{
    // The split channels live only as long as this call.
    platform::TemporaryFolder work("vondrel-channel-aware-");
    auto [left, right] = splitter_.split(stereoFile, work.path());
    // The speaker bounds go to the engine unchanged and so cover the left channel alone; speaker 0
    // comes on top of them.
    auto engineSegments = underlying_->diarize(left, minSpeakers, maxSpeakers);
    auto speech = vad_.detectSpeech(right, frameDurationSec);
    return merge(std::move(engineSegments), speech);
}

std::vector<DiarizationSegment> ChannelAwareOptimizer::merge(
    std::vector<DiarizationSegment> engineSegments, const std::vector<SpeechInterval>& rightChannelSpeech)
{
    // The set yields the distinct numbers in ascending order. Engine speakers 3 and 7 become 1 and
    // 2, which leaves 0 free for the right channel even if the engine used 0 itself.
    std::set<int64_t> speakers;
    for (const auto& segment : engineSegments)
        speakers.insert(segment.speakerLocalID);
    std::map<int64_t, int64_t> renumbered;
    int64_t next = 1;
    for (auto speaker : speakers)
        renumbered[speaker] = next++;
    for (auto& segment : engineSegments)
        segment.speakerLocalID = renumbered[segment.speakerLocalID];

    for (const auto& interval : rightChannelSpeech)
        engineSegments.push_back({interval.startSec, interval.endSec, 0});
    // Engine segments stand first in the vector, so a stable sort is what keeps them ahead on
    // equal starts.
    std::stable_sort(engineSegments.begin(), engineSegments.end(),
        [](const DiarizationSegment& a, const DiarizationSegment& b) { return a.startSec < b.startSec; });
    return engineSegments;
}

} // namespace vondrel
