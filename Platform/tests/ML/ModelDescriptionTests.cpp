/*
 * Tests how a model's JSON description is read, written back and refused. One long document with
 * all kinds of features goes through parseJson and ModelDescription::fromJson, and its fields are
 * checked one by one. A second test asks shape constraints directly which shapes they allow. The
 * last one feeds in descriptions with one contradiction apiece and looks for the matching reason
 * in the JsonError.
 */
#include "Platform/ML/ModelDescription.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The coremldata.bin of a model with every kind of feature.
constexpr const char* kDescription = R"({
  "formatVersion": 1,
  "metadata": {
    "author": "Vondrel",
    "version": "2.1",
    "shortDescription": "A decoder step",
    "creatorDefined": { "config": "{\"layers\": 2}", "variant": "small" }
  },
  "inputs": [
    { "name": "input_ids", "dataType": "int32", "shape": [1, 1] },
    { "name": "audio", "dataType": "float16", "enumeratedShapes": [[1, 3000], [1, 1500]] },
    { "name": "features", "dataType": "float32", "shape": [1, 80, 1], "shapeRanges": [[1, 1], [80, 80], [1, -1]] },
    { "name": "mask", "dataType": "float32", "shape": [1, 4], "optional": true },
    { "name": "step", "type": "int64" }
  ],
  "outputs": [
    { "name": "logits", "dataType": "float16", "shape": [1, 1, 51865] },
    { "name": "key_cache_updates", "dataType": "float16", "shape": [1, 384, 1, 1] },
    { "name": "alignment", "dataType": "float32" }
  ],
  "states": [ { "name": "kv", "dataType": "float16", "shape": [2, 4, 8] } ]
})";

TEST(ModelDescription, ReadsEveryKindOfFeatureInDeclaredOrder)
{
    // The JSON is parsed first and interpreted afterwards; both steps must succeed before a field
    // can be looked at.
    const auto description = ModelDescription::fromJson(parseJson(kDescription));

    // Stops the test on a wrong count, because the next line indexes the list.
    ASSERT_EQ(description.inputs.size(), 5u);
    const auto& ids = description.inputs[0];
    EXPECT_EQ(ids.name, "input_ids");
    EXPECT_EQ(ids.multiArrayConstraint->dataType, MultiArrayDataType::int32);
    // A shape given alone, without enumerated shapes or ranges, leaves the constraint type
    // unspecified.
    EXPECT_EQ(ids.multiArrayConstraint->shapeConstraint.type, ShapeConstraintType::unspecified);

    // The lookup by name gives a pointer, null for an unknown name, so it is asserted before it is
    // followed.
    const auto* audio = description.input("audio");
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->multiArrayConstraint->shapeConstraint.type, ShapeConstraintType::enumerated);
    EXPECT_EQ(audio->multiArrayConstraint->shapeConstraint.enumeratedShapes, (std::vector<std::vector<int64_t>>{{1, 3000}, {1, 1500}}));

    const auto& ranges = description.input("features")->multiArrayConstraint->shapeConstraint.sizeRangeForDimension;
    // The sizes below are read by index, so the count of dimensions has to be right first.
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[1], (SizeRange{80, 80}));
    // An upper bound of -1 in the JSON means that the dimension has no upper limit.
    EXPECT_EQ(ranges[2], (SizeRange{1, std::nullopt}));

    EXPECT_TRUE(description.input("mask")->isOptional);
    EXPECT_EQ(description.input("step")->type, FeatureType::int64);
    // The step is a scalar, declared with "type" in place of "dataType", and so has no array
    // constraint.
    EXPECT_FALSE(description.input("step")->multiArrayConstraint);
    // The name exists, but as an output: a lookup among the inputs does not find it.
    EXPECT_EQ(description.input("logits"), nullptr);

    std::vector<std::string> outputNames;
    for (const auto& output : description.outputs)
        outputNames.push_back(output.name);
    // Comparing whole vectors checks the order too, which here is not alphabetical.
    EXPECT_EQ(outputNames, (std::vector<std::string>{"logits", "key_cache_updates", "alignment"}));
    // This output declares a data type and no shape, which is kept as an empty shape.
    EXPECT_TRUE(description.output("alignment")->multiArrayConstraint->shape.empty());

    EXPECT_EQ(description.metadata.author, "Vondrel");
    EXPECT_EQ(description.metadata.version, "2.1");
    EXPECT_EQ(description.metadata.shortDescription, "A decoder step");
    // A metadata field left out of the JSON is absent, not an empty string.
    EXPECT_EQ(description.metadata.license, std::nullopt);
    // The value is a string that happens to hold JSON. It must come back as the same text, with
    // its quotes, and not be parsed.
    EXPECT_EQ(description.metadata.creatorDefined.at("config"), "{\"layers\": 2}");

    ASSERT_TRUE(description.isStateful());
    EXPECT_EQ(*description.state("kv"), (StateDescription{"kv", MultiArrayDataType::float16, {2, 4, 8}}));

    // Writing the description and reading it again must lose nothing: the comparison takes in the
    // shapes, open ranges, optional flag and state together.
    EXPECT_EQ(ModelDescription::fromJson(description.toJson()), description);
}

TEST(MultiArrayConstraint, AcceptsTheShapesItDeclares)
{
    const auto fixed = MultiArrayConstraint::fixed(MultiArrayDataType::float32, {1, 4});
    const auto enumerated = MultiArrayConstraint::enumerated(MultiArrayDataType::float32, {{1, 10}, {1, 20}});
    // The bounds include both ends, and the last dimension starts at 0 without an upper limit. So
    // [1, 2, 0] and [1, 8, 100000] fit, while the 9 in [1, 9, 1] is one too many.
    const auto ranged = MultiArrayConstraint::ranged(MultiArrayDataType::float32, {{1, 1}, {2, 8}, {0, std::nullopt}});
    // Neither a shape nor a shape constraint: any rank and size fits.
    const MultiArrayConstraint anything{{}, MultiArrayDataType::float32, {}};
    struct Case {
        // A reference, so the constraints have to outlive the table; they are locals declared
        // before it.
        const MultiArrayConstraint& constraint;
        std::vector<int64_t> shape;
        bool allowed;
    };
    const Case cases[] = {
        {fixed, {1, 4}, true},
        {fixed, {1, 5}, false},
        {fixed, {4}, false},
        {enumerated, {1, 20}, true},
        {enumerated, {1, 15}, false},
        {ranged, {1, 2, 0}, true},
        {ranged, {1, 8, 100000}, true},
        {ranged, {1, 9, 1}, false},
        {ranged, {1, 4}, false},
        {anything, {7, 7, 7}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.constraint.allows(c.shape), c.allowed) << shapeText(c.shape) << " against " << c.constraint.allowedShapesText();
    // Without a default of its own, an enumerated constraint takes the first shape of its list.
    EXPECT_EQ(enumerated.shape, (std::vector<int64_t>{1, 10}));
    // Equal bounds are written as one number, a missing upper bound as nothing after the dots.
    EXPECT_EQ(ranged.allowedShapesText(), "[1, 2...8, 0...]");
    EXPECT_EQ(enumerated.allowedShapesText(), "one of [1, 10], [1, 20]");
}

TEST(ModelDescription, RefusesDescriptionsThatContradictThemselves)
{
    struct Case {
        const char* json;
        const char* reason;
    };
    // Apart from its one contradiction a row is kept well formed, so that the refusal can come
    // from nothing else. Some rows turn on fine differences: -1 is a legal upper bound of a range
    // but not a size in a shape, and the default shape [5] is sound in itself but missing from the
    // enumerated [1] and [2].
    const Case cases[] = {
        {R"({"formatVersion": 2, "inputs": [], "outputs": [{"name": "y", "dataType": "float32"}]})", "format version 2"},
        {R"({"formatVersion": 1, "inputs": [], "outputs": []})", "no outputs"},
        {R"({"formatVersion": 1, "inputs": [{"name": "x", "dataType": "float32"}, {"name": "x", "dataType": "int32"}],
              "outputs": [{"name": "y", "dataType": "float32"}]})",
            "\"x\" is used twice"},
        {R"({"formatVersion": 1, "inputs": [{"name": "x", "shape": [1]}], "outputs": [{"name": "y", "dataType": "float32"}]})",
            "\"dataType\""},
        {R"({"formatVersion": 1, "inputs": [{"name": "x", "dataType": "bfloat16"}], "outputs": [{"name": "y", "dataType": "float32"}]})",
            "bfloat16"},
        {R"({"formatVersion": 1, "inputs": [{"name": "x", "dataType": "float32", "enumeratedShapes": [[1, 2], [3]]}],
              "outputs": [{"name": "y", "dataType": "float32"}]})",
            "differ in rank"},
        {R"({"formatVersion": 1, "inputs": [{"name": "x", "dataType": "float32", "shapeRanges": [[4, 2]]}],
              "outputs": [{"name": "y", "dataType": "float32"}]})",
            "impossible shape range"},
        {R"({"formatVersion": 1, "inputs": [{"name": "x", "dataType": "float32", "shape": [5], "enumeratedShapes": [[1], [2]]}],
              "outputs": [{"name": "y", "dataType": "float32"}]})",
            "default shape"},
        {R"({"formatVersion": 1, "inputs": [{"name": "x", "dataType": "float32", "shape": [-1]}],
              "outputs": [{"name": "y", "dataType": "float32"}]})",
            "impossible shape"},
        {R"({"formatVersion": 1, "inputs": [{"name": "x", "dataType": "float32"}], "outputs": [{"name": "y", "dataType": "float32"}],
              "states": [{"name": "x", "dataType": "float32", "shape": [1]}]})",
            "also a feature name"},
        {R"({"formatVersion": 1, "inputs": [], "outputs": [{"name": "y", "dataType": "float32"}],
              "metadata": {"creatorDefined": {"config": {"layers": 2}}}})",
            "creatorDefined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Only a JsonError counts as a refusal. An exception of another type leaves the test
        // function and fails it.
        try {
            ModelDescription::fromJson(parseJson(c.json));
            ADD_FAILURE() << "accepted";
        } catch (const JsonError& error) {
            // The reason is searched for as a part of the message, so a row refused on other
            // grounds fails as well.
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

} // namespace
