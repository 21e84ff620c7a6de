/*
 * Builds the local transformer's weights from a folder of NPY arrays, checking each array's shape
 * against the model configuration or fixed sizes. load goes through the files one by one, using
 * loadOne where a single shape is valid and loadArray where two are. Any failure leaves by
 * exception, so a caller gets a complete set or nothing. The flat arrays go unchanged into the
 * struct, whose size fields tell the transformer how to read them.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieLocalTransformerLoader.h"

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/TTS/Magpie/MagpieConstantsLoader.h"
#include "ZerrantAudio/TTS/Magpie/MagpieError.h"
#include "ZerrantAudio/TTS/Magpie/NpyReader.h"

namespace zerrant::MagpieLocalTransformerLoader {

namespace LT = MagpieConstants::Files::LocalTransformer;

const AppLogger& logger()
{
    // Built on the first call and shared by later ones; the language makes this initialization
    // thread-safe.
    static const AppLogger instance("MagpieLocalTransformerLoader");
    return instance;
}

namespace {

std::vector<float> loadOne(const std::filesystem::path& folder, const std::string& name, const std::vector<int64_t>& shape)
{
    // The second argument names the file relative to the constants folder.
    return MagpieConstantsLoader::loadShapedArray(folder / name, std::string(LT::directory) + "/" + name, shape);
}

} // namespace

std::vector<float> loadArray(const std::string& name, const std::filesystem::path& folder,
    const std::vector<int64_t>& expected, const std::vector<int64_t>& orExpected)
{
    const auto file = folder / name;
    // Checked before reading, so an absent file is reported as a missing model file and not as a
    // read error.
    if (!std::filesystem::exists(file))
        throw MagpieError::modelFileNotFound(std::string(LT::directory) + "/" + name);
    auto array = NpyReader::load(file);
    // The two shapes must hold the same number of elements in the same order, because only the
    // flat data is returned and the caller cannot tell which one matched.
    if (array.shape != expected && array.shape != orExpected)
        throw MagpieError::invalidNpyFile(name, "expected shape " + NpyReader::shapeText(expected) + " or "
                + NpyReader::shapeText(orExpected) + ", got " + NpyReader::shapeText(array.shape));
    // A member of a local is not moved implicitly on return, so without std::move the whole array
    // would be copied.
    return std::move(array.data);
}

MagpieLocalTransformerWeights load(const std::filesystem::path& directory, const MagpieModelConfig& config)
{
    const auto folder = directory / LT::directory;
    if (!std::filesystem::is_directory(folder))
        throw MagpieError::modelFileNotFound(std::string(LT::directory));
    const int64_t d = LT::localDim;
    const int64_t f = LT::ffnDim;
    MagpieLocalTransformerWeights weights;
    weights.inProjWeight = loadOne(folder, std::string(LT::inProjWeight), {d, config.dModel});
    weights.inProjBias = loadOne(folder, std::string(LT::inProjBias), {d});
    weights.posEmbedding = loadOne(folder, std::string(LT::posEmbedding), {LT::maxPositions, d});
    weights.norm1Weight = loadOne(folder, std::string(LT::norm1Weight), {d});
    weights.norm2Weight = loadOne(folder, std::string(LT::norm2Weight), {d});
    weights.saQkvWeight = loadOne(folder, std::string(LT::saQkvWeight), {3 * d, d});
    weights.saOWeight = loadOne(folder, std::string(LT::saOWeight), {d, d});
    // A kernel-1 convolution may be stored with a trailing dimension of 1. {f, d, 1} and {f, d}
    // have the same row-major layout, so either serves as a plain matrix.
    weights.ffnConv1Weight = loadArray(std::string(LT::ffnConv1Weight), folder, {f, d}, {f, d, 1});
    weights.ffnConv2Weight = loadArray(std::string(LT::ffnConv2Weight), folder, {d, f}, {d, f, 1});
    for (int64_t k = 0; k < config.numCodebooks; ++k) {
        // Both lists grow together, so index k means the same codebook in each.
        weights.outProjWeights.push_back(loadOne(folder, LT::outProjWeight(k), {config.numCodesPerCodebook, d}));
        weights.outProjBiases.push_back(loadOne(folder, LT::outProjBias(k), {config.numCodesPerCodebook}));
    }
    logger().info("Loaded local transformer weights: localDim=" + std::to_string(d) + ", ffnDim=" + std::to_string(f)
        + ", maxPositions=" + std::to_string(LT::maxPositions) + ", codebooks=" + std::to_string(config.numCodebooks));
    // The other sizes keep the struct's defaults, which are the same constants the shapes above
    // were checked against.
    weights.dModel = config.dModel;
    weights.numCodebooks = config.numCodebooks;
    weights.numCodesPerCodebook = config.numCodesPerCodebook;
    return weights;
}

} // namespace zerrant::MagpieLocalTransformerLoader
