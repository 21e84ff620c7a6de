#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vondrel {

// Why a recording has no usable transcript, in words chosen from its own
// audio: only audio that is silent is told as silence; audio with sound in
// it is told that the model heard no words, and what to try.
namespace NoWordsHeard {

// What a refusal is for: the notes or the follow-up e-mail.
enum class Purpose { notes, email };

// The audio holds sound: some tenth of a second of it reaches this level
// (root mean square of the samples, full scale 1; about -50 dBFS, above a
// quiet room's microphone hiss). None when the file cannot be read.
inline constexpr double kSoundLevel = 0.003;
std::optional<bool> holdsSound(const std::filesystem::path& audio);

// The refusal for a recording whose transcript holds no words; `audio` is
// its file, none when it has none. Audio that cannot be read is told as
// silence was before its level was known.
std::string refusal(Purpose purpose, const std::optional<std::filesystem::path>& audio);

} // namespace NoWordsHeard

} // namespace vondrel
