/*
 * Carries the decoder's state from one prediction to the next. A run starts from zeroed arrays,
 * takes the prefill result through loadPrefill or step by step, and then offers the front arrays
 * as inputs for each step. New state arrives in one of two ways: the model writes into the back
 * arrays and swapBackings makes them current, or update adopts arrays the model allocated. Layer
 * 0's position stands for all layers when the fill level is asked.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieKvCache.h"

#include "ZerrantAudio/TTS/Magpie/MagpieError.h"

#include "Platform/ML/DictionaryFeatureProvider.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace zerrant {

using platform::MultiArray;
using platform::MultiArrayDataType;

// The array index is the layer, so the order must follow the model's layers. The last name has no
// number and belongs to layer 11; a decoder with fewer layers uses only the leading entries.
const std::array<std::string_view, MagpieKvCache::maxLayers> MagpieKvCache::decoderStepKeyOutputNames{"new_k_1", "new_k_3",
    "new_k_5", "new_k_7", "new_k_9", "new_k_11", "new_k_13", "new_k_15", "new_k_17", "new_k_19", "new_k_21", "new_k"};
const std::array<std::string_view, MagpieKvCache::maxLayers> MagpieKvCache::decoderStepValueOutputNames{"new_v_1", "new_v_3",
    "new_v_5", "new_v_7", "new_v_9", "new_v_11", "new_v_13", "new_v_15", "new_v_17", "new_v_19", "new_v_21", "new_v"};
const std::array<std::string_view, MagpieKvCache::maxLayers> MagpieKvCache::decoderStepPositionOutputNames{"var_169",
    "var_339", "var_509", "var_679", "var_849", "var_1019", "var_1189", "var_1359", "var_1529", "var_1699", "var_1869",
    "var_2039"};
const std::array<std::string_view, MagpieKvCache::maxLayers> MagpieKvCache::prefillOutputNames{"var_208", "var_374",
    "var_540", "var_706", "var_872", "var_1038", "var_1204", "var_1370", "var_1536", "var_1702", "var_1868", "var_1958"};

namespace {

// Gives nullopt both for a missing name and for a feature that holds no array, so callers report
// the two alike.
std::optional<MultiArray> magpieOutputArray(const platform::FeatureProvider& outputs, std::string_view name)
{
    const auto value = outputs.featureValue(std::string(name));
    if (!value)
        return std::nullopt;
    return value->multiArrayValue();
}

MultiArray magpieZeroPosition()
{
    MultiArray array({1}, MultiArrayDataType::float16);
    MagpieKvCache::zeroFill(array);
    return array;
}

} // namespace

MagpieKvCache::MagpieKvCache(int64_t numLayers, int64_t maxCacheLength, int64_t numHeads, int64_t headDim)
    : numLayers_(numLayers)
    , maxCacheLength_(maxCacheLength)
    , numHeads_(numHeads)
    , headDim_(headDim)
{
    // A larger count would index past the twelve output names in each table.
    if (numLayers < 0 || numLayers > static_cast<int64_t>(maxLayers))
        throw std::invalid_argument("a Magpie decoder cache holds 0 to 12 layers");
    const std::vector<int64_t> shape{1, maxCacheLength, numHeads, headDim};
    // Front and back lists get the same shapes, since after a swap each takes the other's role.
    for (auto* list : {&cachesK, &cachesV, &positions, &cachesKBack, &cachesVBack, &positionsBack}) {
        const bool isPosition = list == &positions || list == &positionsBack;
        for (int64_t i = 0; i < numLayers; ++i)
            list->push_back(isPosition ? magpieZeroPosition() : MultiArray(shape, MultiArrayDataType::float16));
    }
}

void MagpieKvCache::zeroFill(MultiArray& array)
{
    // An all-zero bit pattern is 0.0 in float16, so packed arrays can be cleared as bytes, two per
    // element. Other types and arrays with gaps are set element by element.
    if (array.dataType() == MultiArrayDataType::float16 && array.isContiguous()) {
        std::memset(array.dataPointer(), 0, static_cast<size_t>(array.count()) * 2);
        return;
    }
    for (int64_t i = 0; i < array.count(); ++i)
        array.setValue(i, 0.0);
}

void MagpieKvCache::addInputs(platform::DictionaryFeatureProvider& inputs) const
{
    // Input names count from 0 without gaps (cache_k0, cache_v0, position0), unlike the output
    // names, which come from the tables.
    for (int64_t i = 0; i < numLayers_; ++i) {
        const auto index = std::to_string(i);
        inputs.set("cache_k" + index, cachesK[static_cast<size_t>(i)]);
        inputs.set("cache_v" + index, cachesV[static_cast<size_t>(i)]);
        inputs.set("position" + index, positions[static_cast<size_t>(i)]);
    }
}

// Hands out the back arrays only. The front ones are inputs of the same prediction and must not be
// overwritten while it reads them.
void MagpieKvCache::addOutputBackings(std::map<std::string, MultiArray>& backings) const
{
    for (size_t i = 0; i < static_cast<size_t>(numLayers_); ++i) {
        backings[std::string(decoderStepKeyOutputNames[i])] = cachesKBack[i];
        backings[std::string(decoderStepValueOutputNames[i])] = cachesVBack[i];
        backings[std::string(decoderStepPositionOutputNames[i])] = positionsBack[i];
    }
}

// Exchanges the vectors' contents without copying cache data. Call it once after each successful
// prediction with backings: skipping it would feed the old state again, and a second call would
// bring it back.
void MagpieKvCache::swapBackings()
{
    std::swap(cachesK, cachesKBack);
    std::swap(cachesV, cachesVBack);
    std::swap(positions, positionsBack);
}

void MagpieKvCache::update(const platform::FeatureProvider& outputs)
{
    // Layers are adopted one at a time, so a missing output at layer 3 throws with layers 0 to 2
    // already replaced.
    for (size_t i = 0; i < static_cast<size_t>(numLayers_); ++i) {
        const auto key = magpieOutputArray(outputs, decoderStepKeyOutputNames[i]);
        if (!key)
            throw MagpieError::inferenceFailed("decoder_step", "missing K cache output key " + std::string(decoderStepKeyOutputNames[i]));
        const auto value = magpieOutputArray(outputs, decoderStepValueOutputNames[i]);
        if (!value)
            throw MagpieError::inferenceFailed("decoder_step", "missing V cache output key " + std::string(decoderStepValueOutputNames[i]));
        const auto position = magpieOutputArray(outputs, decoderStepPositionOutputNames[i]);
        if (!position)
            throw MagpieError::inferenceFailed("decoder_step", "missing position output key " + std::string(decoderStepPositionOutputNames[i]));
        cachesK[i] = *key;
        cachesV[i] = *value;
        positions[i] = *position;
    }
}

void MagpieKvCache::loadPrefill(const platform::FeatureProvider& outputs, int64_t position)
{
    // Elements in one half, keys or values. With cache length 4, 2 heads and head size 3, n is 24:
    // keys are elements 0 to 23 and values 24 to 47, and each copy moves 48 bytes.
    const int64_t n = maxCacheLength_ * numHeads_ * headDim_;
    const std::vector<int64_t> expected{2, 1, maxCacheLength_, numHeads_, headDim_};
    for (size_t i = 0; i < static_cast<size_t>(numLayers_); ++i) {
        const std::string name(prefillOutputNames[i]);
        const auto output = magpieOutputArray(outputs, name);
        if (!output)
            throw MagpieError::inferenceFailed("decoder_prefill", "missing prefill output key " + name);
        if (output->dataType() != MultiArrayDataType::float16)
            throw MagpieError::inferenceFailed("decoder_prefill", "prefill output " + name + " dtype is "
                    + std::to_string(platform::rawValue(output->dataType())) + ", expected fp16");
        // Both copies below rely on this shape; a smaller output would be read past its end.
        if (output->shape() != expected)
            throw MagpieError::inferenceFailed("decoder_prefill",
                "prefill output " + name + " has unexpected shape " + platform::shapeText(output->shape()));
        // Read in logical order, whatever strides the model returned.
        std::vector<platform::Float16> halves;
        // Points either into the model's output or into halves, which is declared outside the
        // branch so that it lives until the copies are done.
        const platform::Float16* source = nullptr;
        if (output->isContiguous()) {
            source = output->data<platform::Float16>();
        } else {
            halves = output->toVector<platform::Float16>();
            source = halves.data();
        }
        std::memcpy(cachesK[i].dataPointer(), source, static_cast<size_t>(n) * 2);
        std::memcpy(cachesV[i].dataPointer(), source + n, static_cast<size_t>(n) * 2);
        // The prefill output holds no position, so each layer gets a new one-element array with
        // the caller's value, where the next step continues.
        MultiArray next({1}, MultiArrayDataType::float16);
        zeroFill(next);
        next.setValue(0, static_cast<double>(position));
        positions[i] = next;
    }
}

int64_t MagpieKvCache::currentPosition() const
{
    if (numLayers_ < 1)
        return 0;
    const double value = positions[0].value(0);
    // Converting NaN or infinity to an integer is undefined, so a non-finite position reports the
    // cache's end, in line with isFull.
    if (!std::isfinite(value))
        return maxCacheLength_;
    return static_cast<int64_t>(std::trunc(value));
}

bool MagpieKvCache::isFull() const
{
    if (numLayers_ < 1)
        return false;
    // Compares the stored value itself, not the truncated one. With a length of 256, position 255
    // leaves room for a step and 256 does not.
    const double value = positions[0].value(0);
    return !std::isfinite(value) || value >= static_cast<double>(maxCacheLength_);
}

} // namespace zerrant
