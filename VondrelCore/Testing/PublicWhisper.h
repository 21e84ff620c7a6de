#pragma once

#include "VondrelCore/Engines/TranscribedSegment.h"
#include "VondrelCore/Whisper/QuarlekEngine.h"

#include "Platform/Audio/Testing/SpokenScript.h"

#include <memory>
#include <string>
#include <vector>

// For the tests that run the recogniser on the public checkpoints a user
// downloads.
namespace vondrel::testsupport {

// The engine of `model` ("openai_whisper-tiny"), its checkpoint downloaded
// through the program's own client into the shared public-models folder,
// loaded once per process. Null, with the reason in `skipped`, when the Hub
// cannot be reached or refuses; the program's own failures are thrown.
std::shared_ptr<QuarlekEngine> publicWhisperEngine(const std::string& model, std::string* skipped);

// Twenty sentences of a planning meeting, without numbers (the recogniser
// writes them as digits, which the scoring would count as errors).
const std::vector<std::string>& meetingSentences();

// The segments' texts, one space apart.
std::string joinedText(const std::vector<TranscribedSegment>& segments);

// How many of `said`'s scored words `heard` has (each counted once).
size_t sharedWords(const std::string& said, const std::string& heard);

} // namespace vondrel::testsupport
