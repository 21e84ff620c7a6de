#pragma once

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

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

// A home with nothing but these speaker models, where a download of the
// public ones would go, and a model registry that has none; the
// environment is restored when it ends.
struct PlacedHome {
    PlacedHome();

    platform::testsupport::LoopbackHub hub;
    platform::testsupport::TemporaryFolder home;
    platform::testsupport::ScopedEnvironment cache{"XDG_CACHE_HOME", (home.path() / "cache").string()};
    platform::testsupport::ScopedEnvironment data{"XDG_DATA_HOME", (home.path() / "data").string()};
    platform::testsupport::ScopedEnvironment registry{"REGISTRY_URL", hub.baseUrl()};
    platform::testsupport::ScopedEnvironment modelRegistry{"MODEL_REGISTRY_URL", std::nullopt};
    platform::testsupport::ScopedEnvironment token1{"HF_TOKEN", std::nullopt};
    platform::testsupport::ScopedEnvironment token2{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
};

} // namespace TwoVoiceDiarizer

} // namespace zerrant::testsupport
