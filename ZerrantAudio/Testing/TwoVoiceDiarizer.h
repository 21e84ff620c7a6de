#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zerrant::testsupport {

// Speaker models in the public diarization pipeline's repository layout, at
// the released sizes, whose built weights tell tools/try's two espeak-ng
// voices apart (Testing/make_two_voice_diarizer.py writes them at build
// time): the low voice's frames come out as one speaker, the higher
// voice's as another, pauses as silence. tools/try places them where a
// download of the gated public models would go.
namespace TwoVoiceDiarizer {

// The built repository: segmentation/ and embedding/pytorch_model.bin,
// plda/xvec_transform.npz, plda/plda.npz and config.yaml.
std::filesystem::path repository();
// Copies the repository's files into `folder` (made when missing); returns it.
std::filesystem::path writeRepository(const std::filesystem::path& folder);
// The espeak-ng arguments of voice 0 (the low one) or 1 (the higher,
// quieter one), as Testing/two-voices.txt gives them.
std::vector<std::string> voiceArguments(int voice);

} // namespace TwoVoiceDiarizer

} // namespace zerrant::testsupport
