/*
 * Builds the text of a small TorchScript program and pairs it with a feature description, then
 * lets TinyModel write both as a model folder. The names and shapes in the description have to
 * agree with the keys and tensors in the program text, so the two are edited together.
 */
#include "ZerrantAudio/Testing/MandarinG2pwTinyModel.h"

#include "Platform/ML/Testing/TinyModel.h"

namespace zerrant::testsupport {

std::filesystem::path MandarinG2pwTinyModel::write(const std::filesystem::path& folder) const
{
    using platform::FeatureDescription;
    using platform::MultiArrayConstraint;
    using platform::MultiArrayDataType;
    platform::testsupport::TinyModel model;
    const std::string count = std::to_string(labelCount);
    model.source = "def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:\n"
                   "    ids = inputs[\"input_ids\"].reshape([-1]).long()\n"
                   "    p = int(inputs[\"target_position\"].reshape([-1])[0].item())\n";
    // A target position is normally zero or above, so the assertion fails inside the prediction
    // while the model itself still loads.
    if (failing)
        model.source += "    assert p < 0\n";
    // With labelCount 8 and id 101 at the target position, k is 101 % 8 = 5 and logits[5] is the
    // single 1. labelCount is a divisor here and must be above zero.
    model.source += "    k = int(ids[p].item()) % " + count + "\n"
                    "    logits = (torch.arange(" + count + ") == k).float()\n"
                    "    return {\"" + outputName + "\": logits}\n";
    const auto ids = [](const char* name) {
        return FeatureDescription::multiArray(name,
            MultiArrayConstraint::ranged(MultiArrayDataType::int32, {{1, 1}, {1, 4096}}));
    };
    model.description.inputs = {ids("input_ids"), ids("attention_mask"), ids("token_type_ids"),
        FeatureDescription::multiArray("target_position", MultiArrayDataType::int32, {1})};
    model.description.outputs = {FeatureDescription::multiArray(outputName, MultiArrayDataType::float32, {labelCount})};
    return model.write(folder);
}

} // namespace zerrant::testsupport
