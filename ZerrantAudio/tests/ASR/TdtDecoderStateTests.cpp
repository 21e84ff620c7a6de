/*
 * Checks the memory that the decoder carries between windows: two float tensors of shape [layers,
 * 1, 640] and three optional values. The tensors behave as shared handles, so the tests compare
 * identity as well as content: reset() zeroes them in place, while update() swaps in another
 * array.
 */
#include "ZerrantAudio/ASR/Parakeet/TdtDecoderState.h"
#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/ML/DictionaryFeatureProvider.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zerrant {
namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

TEST(TdtDecoderState, FreshStatesHoldZeroedTensorsOfTheLayerCount)
{
    for (int64_t layers : {1, 2}) {
        const TdtDecoderState state(layers);
        for (const auto* tensor : {&state.hiddenState, &state.cellState}) {
            EXPECT_EQ(tensor->shape(), (std::vector<int64_t>{layers, 1, 640}));
            EXPECT_EQ(tensor->dataType(), MultiArrayDataType::float32);
            EXPECT_EQ(tensor->toVector<float>(), std::vector<float>(static_cast<size_t>(layers * 640), 0.0f));
            // The tensor data must start on a 64-byte boundary.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(tensor->dataPointer()) % 64, 0u);
        }
        EXPECT_FALSE(state.hiddenState.sharesStorage(state.cellState));
        // Tests presence, not value: a timeJump of 0 would count as set and fail here.
        EXPECT_FALSE(state.lastToken || state.predictorOutput || state.timeJump);
    }
}

TEST(TdtDecoderState, AStateTooLargeToAllocateThrowsAndTheProcessGoesOn)
{
    // 2^40 layers need about 2.8 * 10^15 bytes. With 2^53 the element count still fits in int64,
    // but four bytes for each element overflow 64 bits. Zero and negative counts must fail in the
    // same way.
    for (int64_t layers : {int64_t{1} << 40, int64_t{1} << 53, int64_t{0}, int64_t{-2}}) {
        try {
            TdtDecoderState state(layers);
            ADD_FAILURE() << layers << " layers were allocated";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.kind(), ASRErrorKind::processingFailed);
            EXPECT_EQ(error.message().rfind("Failed to allocate decoder state: ", 0), 0u) << error.message();
        }
    }
    // Still able to allocate afterwards.
    EXPECT_EQ(TdtDecoderState(2).hiddenState.count(), 1280);
}

TEST(TdtDecoderState, ResetKeepsTheTensorsAndUpdateTakesOnlyWhatIsThere)
{
    TdtDecoderState state(2);
    // Handles to the original arrays, kept to show later that reset() did not replace them.
    const auto hidden = state.hiddenState;
    const auto cell = state.cellState;
    state.hiddenState.fill(3);
    state.cellState.fill(4);
    state.lastToken = 5;
    state.predictorOutput = MultiArray({1, 640, 1}, MultiArrayDataType::float32);
    state.timeJump = -2;
    auto copy = state;
    state.reset();
    EXPECT_TRUE(state.hiddenState.isSameArray(hidden));
    EXPECT_TRUE(state.cellState.isSameArray(cell));
    EXPECT_EQ(copy.hiddenState.value(1279), 0) << "copies share the tensors";
    EXPECT_EQ(cell.value(0), 0);
    EXPECT_FALSE(state.lastToken || state.predictorOutput || state.timeJump);

    const MultiArray newHidden({2, 1, 640}, MultiArrayDataType::float32);
    // Only h_out matches an output that update() takes. The hidden tensor becomes that very array,
    // and the cell tensor stays as no new one is offered.
    state.update(platform::DictionaryFeatureProvider{{"h_out", newHidden}, {"decoder", cell}});
    EXPECT_TRUE(state.hiddenState.isSameArray(newHidden));
    EXPECT_TRUE(state.cellState.isSameArray(cell));
}

} // namespace
} // namespace zerrant
