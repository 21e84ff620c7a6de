#pragma once

#include "ZerrantAudio/Models/Repo.h"
#include "ZerrantAudio/Support/RawValues.h"

#include <string>

namespace zerrant {

// The Parakeet model versions. The raw value is the case name.
enum class AsrModelVersion {
    v2,
    v3,
    tdtCtc110m,
    ctcZhCn,
    tdtJa
};

constexpr platform::RawValueTable<AsrModelVersion, 5> rawValueTable(AsrModelVersion)
{
    return {"AsrModelVersion", {{
        {AsrModelVersion::v2, "v2"},
        {AsrModelVersion::v3, "v3"},
        {AsrModelVersion::tdtCtc110m, "tdtCtc110m"},
        {AsrModelVersion::ctcZhCn, "ctcZhCn"},
        {AsrModelVersion::tdtJa, "tdtJa"},
    }}};
}

// The version's model repository; its cache folder is folderName(repo(version)).
Repo repo(AsrModelVersion version);
std::string folderName(AsrModelVersion version);
// The blank token: 1024 (v2, tdtCtc110m), 8192 (v3), 7000 (ctcZhCn), 3072 (tdtJa).
int blankId(AsrModelVersion version);
// Layers of the prediction network's recurrent state: 1 for tdtCtc110m, else 2.
int decoderLayers(AsrModelVersion version);
// Width of one encoder frame: 512 for tdtCtc110m, else 1024.
int encoderHiddenSize(AsrModelVersion version);
// Whether the preprocessor already holds the encoder (tdtCtc110m).
bool hasFusedEncoder(AsrModelVersion version);
// The Mandarin CTC model, which this model set refuses.
bool isCtcOnly(AsrModelVersion version);

} // namespace zerrant
