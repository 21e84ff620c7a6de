/*
 * Keeps the fixed properties of each model version in one table, which the small public functions
 * read through row().
 */
#include "ZerrantAudio/ASR/Parakeet/AsrModelVersion.h"

namespace zerrant {

namespace {

// Rows are filled by position, so a new or moved field must be matched in each row below;
// neighbouring ints would swap without a compile error.
struct Row {
    Repo repo;
    int blankId;
    int decoderLayers;
    int encoderHiddenSize;
    bool hasFusedEncoder;
    bool isCtcOnly;
};

const Row& row(AsrModelVersion version)
{
    // Local statics are built on first use, so the table can be read even during another file's
    // static initialisation.
    static const Row v2{Repo::parakeetV2, 1024, 2, 1024, false, false};
    static const Row v3{Repo::parakeetV3, 8192, 2, 1024, false, false};
    static const Row tdtCtc110m{Repo::parakeetTdtCtc110m, 1024, 1, 512, true, false};
    static const Row ctcZhCn{Repo::parakeetCtcZhCn, 7000, 2, 1024, false, true};
    static const Row tdtJa{Repo::parakeetJa, 3072, 2, 1024, false, false};
    switch (version) {
    case AsrModelVersion::v2: return v2;
    case AsrModelVersion::v3: return v3;
    case AsrModelVersion::tdtCtc110m: return tdtCtc110m;
    case AsrModelVersion::ctcZhCn: return ctcZhCn;
    case AsrModelVersion::tdtJa: return tdtJa;
    }
    // Reached only by a value outside the enumerators, which is treated as v3.
    return v3;
}

} // namespace

Repo repo(AsrModelVersion version) { return row(version).repo; }
// Picks the Repo overload of folderName, so this does not call itself.
std::string folderName(AsrModelVersion version) { return folderName(repo(version)); }
int blankId(AsrModelVersion version) { return row(version).blankId; }
int decoderLayers(AsrModelVersion version) { return row(version).decoderLayers; }
int encoderHiddenSize(AsrModelVersion version) { return row(version).encoderHiddenSize; }
bool hasFusedEncoder(AsrModelVersion version) { return row(version).hasFusedEncoder; }
bool isCtcOnly(AsrModelVersion version) { return row(version).isCtcOnly; }

} // namespace zerrant
