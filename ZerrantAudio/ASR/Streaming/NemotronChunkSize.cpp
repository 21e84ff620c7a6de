/*
 * Maps a chunk length in milliseconds to its enum value, and an enum value to the folder name and
 * the repository of its models.
 */
#include "ZerrantAudio/ASR/Streaming/NemotronChunkSize.h"

#include "ZerrantAudio/Models/Repo.h"

namespace zerrant {

std::optional<NemotronChunkSize> nemotronChunkSizeFromRawValue(int raw)
{
    for (const auto size : allNemotronChunkSizes)
        if (rawValue(size) == raw)
            return size;
    return std::nullopt;
}

std::string subfolder(NemotronChunkSize size)
{
    return "nemotron_coreml_" + std::to_string(rawValue(size)) + "ms";
}

Repo repo(NemotronChunkSize size)
{
    switch (size) {
    case NemotronChunkSize::ms1120:
        return Repo::nemotronStreaming1120;
    case NemotronChunkSize::ms560:
        return Repo::nemotronStreaming560;
    case NemotronChunkSize::ms160:
        return Repo::nemotronStreaming160;
    case NemotronChunkSize::ms80:
        break;
    }
    // Serves ms80 and also a value cast from some other integer, so control never runs off the
    // end.
    return Repo::nemotronStreaming80;
}

} // namespace zerrant
