/*
 * Turns a model description into JSON and back, and checks it for contradictions. Reading takes
 * two steps: fromJson and its helpers reject malformed JSON and unknown type names while filling
 * the structs, then validate checks the finished description, including rules that span several
 * entries such as duplicate names. toJson writes what it holds without validating, and leaves out
 * several values that the reader fills in by default. The two directions share their keys, so a
 * change to one needs the same change in the other.
 */
#include "Platform/ML/ModelDescription.h"

#include "Platform/ML/MultiArray.h"
#include "Platform/Values/Json.h"

#include <set>

namespace platform {

namespace {

// The version toJson writes and the only one fromJson accepts.
constexpr int kFormatVersion = 1;

// A linear search in declared order that gives the first match, or null. The pointer refers into
// the vector, so it must not be kept across a change to that list.
template <typename T>
const T* findNamed(const std::vector<T>& items, std::string_view name)
{
    for (const auto& item : items)
        if (item.name == name)
            return &item;
    return nullptr;
}

// The owner's name serves only the error text, so callers read the name before the data type.
MultiArrayDataType readDataType(const Json& json, const std::string& owner)
{
    const auto text = requiredValue<std::string>(json, "dataType");
    const auto type = multiArrayDataTypeFromName(text);
    if (!type)
        throw JsonError("Unknown data type \"" + text + "\" for \"" + owner + "\".");
    return *type;
}

Json shapeRangesJson(const std::vector<SizeRange>& ranges)
{
    Json list = Json::array();
    // JSON has no open bound here, so a missing upper bound is written as -1: a lower bound of 1
    // without an upper one becomes [1, -1].
    for (const auto& range : ranges)
        list.push_back(Json::array({range.lowerBound, range.upperBound.value_or(-1)}));
    return list;
}

std::vector<SizeRange> readShapeRanges(const Json& json, const std::string& owner)
{
    std::vector<SizeRange> ranges;
    for (const auto& item : json) {
        if (!item.is_array() || item.size() != 2 || !item[0].is_number_integer() || !item[1].is_number_integer())
            throw JsonError("Each shape range of \"" + owner + "\" must be [lower, upper].");
        SizeRange range{item[0].get<int64_t>(), std::nullopt};
        // Any negative upper bound reads as unbounded, not just -1. [1, -1] leaves upperBound
        // empty and [80, 80] pins the dimension at 80. A negative lower bound passes here and is
        // refused later by checkFeature.
        if (const auto upper = item[1].get<int64_t>(); upper >= 0)
            range.upperBound = upper;
        ranges.push_back(range);
    }
    return ranges;
}

Json featureJson(const FeatureDescription& feature)
{
    Json json = Json::object();
    json["name"] = feature.name;
    // The type is written only for scalars, since readFeature takes a missing one as multiArray.
    if (feature.type != FeatureType::multiArray)
        json["type"] = std::string(rawValue(feature.type));
    if (feature.isOptional)
        json["optional"] = true;
    if (const auto& constraint = feature.multiArrayConstraint) {
        json["dataType"] = std::string(name(constraint->dataType));
        // An empty shape is left out, and readFeature turns the missing key back into an empty
        // shape, so the two agree.
        if (!constraint->shape.empty())
            json["shape"] = constraint->shape;
        const auto& flexible = constraint->shapeConstraint;
        if (flexible.type == ShapeConstraintType::enumerated)
            json["enumeratedShapes"] = flexible.enumeratedShapes;
        else if (flexible.type == ShapeConstraintType::range)
            json["shapeRanges"] = shapeRangesJson(flexible.sizeRangeForDimension);
    }
    return json;
}

FeatureDescription readFeature(const Json& json)
{
    if (!json.is_object())
        throw JsonError("Each feature must be an object.");
    FeatureDescription feature;
    feature.name = requiredValue<std::string>(json, "name");
    const auto typeText = optionalValue<std::string>(json, "type").value_or("multiArray");
    const auto type = platform::fromRawValue<FeatureType>(typeText);
    if (!type)
        throw JsonError("Unknown feature type \"" + typeText + "\" for \"" + feature.name + "\".");
    feature.type = *type;
    feature.isOptional = optionalValue<bool>(json, "optional").value_or(false);
    // Scalars end here without a constraint; a data type or shape given beside them is not read.
    if (feature.type != FeatureType::multiArray)
        return feature;

    MultiArrayConstraint constraint;
    constraint.dataType = readDataType(json, feature.name);
    constraint.shape = optionalValue<std::vector<int64_t>>(json, "shape").value_or(std::vector<int64_t>{});
    // The presence of a key, not its content, picks the kind of flexibility. An empty list
    // therefore still counts as enumerated or ranged, and checkFeature refuses it afterwards
    // instead of it passing as a fixed shape.
    const bool enumerated = json.contains("enumeratedShapes");
    const bool ranged = json.contains("shapeRanges");
    if (enumerated && ranged)
        throw JsonError("\"" + feature.name + "\" cannot have both enumerated shapes and shape ranges.");
    if (enumerated) {
        constraint.shapeConstraint.type = ShapeConstraintType::enumerated;
        constraint.shapeConstraint.enumeratedShapes = requiredValue<std::vector<std::vector<int64_t>>>(json, "enumeratedShapes");
    } else if (ranged) {
        constraint.shapeConstraint.type = ShapeConstraintType::range;
        constraint.shapeConstraint.sizeRangeForDimension = readShapeRanges(json["shapeRanges"], feature.name);
    }
    feature.multiArrayConstraint = std::move(constraint);
    return feature;
}

// The result refers into `json`, so that must outlive any loop over the list. A missing key and a
// value that is not a list, null included, give the same error.
const Json& requiredList(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_array())
        throw JsonError(std::string("The description needs a list \"") + key + "\".");
    return *it;
}

void checkShape(const std::vector<int64_t>& shape, const std::string& owner)
{
    // Zero is accepted as a dimension; only negative ones are refused.
    for (int64_t dimension : shape)
        if (dimension < 0)
            throw JsonError("\"" + owner + "\" has an impossible shape " + shapeText(shape) + ".");
}

void checkFeature(const FeatureDescription& feature)
{
    if (feature.name.empty())
        throw JsonError("A feature has an empty name.");
    if (feature.type != FeatureType::multiArray)
        return;
    // readFeature sets a constraint on every multi-array it returns, so this catches descriptions
    // put together in code.
    if (!feature.multiArrayConstraint)
        throw JsonError("The multi-array feature \"" + feature.name + "\" has no element type or shape.");
    const auto& constraint = *feature.multiArrayConstraint;
    checkShape(constraint.shape, feature.name);
    const auto& flexible = constraint.shapeConstraint;
    switch (flexible.type) {
    case ShapeConstraintType::enumerated:
        if (flexible.enumeratedShapes.empty())
            throw JsonError("\"" + feature.name + "\" enumerates no shapes.");
        for (const auto& shape : flexible.enumeratedShapes) {
            checkShape(shape, feature.name);
            // Each shape is compared with the first: [[1, 3000], [1, 1500]] passes, [[1, 3000],
            // [1500]] does not.
            if (shape.size() != flexible.enumeratedShapes.front().size())
                throw JsonError("The enumerated shapes of \"" + feature.name + "\" differ in rank.");
        }
        break;
    case ShapeConstraintType::range:
        if (flexible.sizeRangeForDimension.empty())
            throw JsonError("\"" + feature.name + "\" has an empty list of shape ranges.");
        // Equal bounds are fine and fix the size, while [5, 3] is refused. Without an upper bound
        // only the lower one is checked.
        for (const auto& range : flexible.sizeRangeForDimension)
            if (range.lowerBound < 0 || (range.upperBound && *range.upperBound < range.lowerBound))
                throw JsonError("\"" + feature.name + "\" has an impossible shape range.");
        break;
    case ShapeConstraintType::unspecified:
        break;
    }
    // A default shape is optional beside a flexible constraint, but one that is given must satisfy
    // it. This runs after the switch so that the constraint has already been found well formed
    // when it is applied.
    if (flexible.type != ShapeConstraintType::unspecified && !constraint.shape.empty() && !constraint.allows(constraint.shape))
        throw JsonError("The default shape of \"" + feature.name + "\" is not one it accepts.");
}

void checkUnique(std::set<std::string>& seen, const std::string& name, const char* what)
{
    // insert reports whether the name was new, so looking it up and recording it are one step. The
    // caller chooses the set and with it the scope of uniqueness.
    if (!seen.insert(name).second)
        throw JsonError(std::string("The ") + what + " name \"" + name + "\" is used twice.");
}

} // namespace

const FeatureDescription* ModelDescription::input(std::string_view name) const { return findNamed(inputs, name); }
const FeatureDescription* ModelDescription::output(std::string_view name) const { return findNamed(outputs, name); }
const StateDescription* ModelDescription::state(std::string_view name) const { return findNamed(states, name); }

Json ModelDescription::toJson() const
{
    Json json = Json::object();
    json["formatVersion"] = kFormatVersion;
    Json meta = Json::object();
    setOptional(meta, "author", metadata.author);
    setOptional(meta, "version", metadata.version);
    setOptional(meta, "shortDescription", metadata.shortDescription);
    setOptional(meta, "license", metadata.license);
    if (!metadata.creatorDefined.empty())
        meta["creatorDefined"] = metadata.creatorDefined;
    json["metadata"] = std::move(meta);
    json["inputs"] = Json::array();
    for (const auto& feature : inputs)
        json["inputs"].push_back(featureJson(feature));
    json["outputs"] = Json::array();
    for (const auto& feature : outputs)
        json["outputs"].push_back(featureJson(feature));
    // The key appears only for stateful models; fromJson reads its absence as no states.
    if (!states.empty()) {
        json["states"] = Json::array();
        for (const auto& state : states)
            json["states"].push_back({{"name", state.name}, {"dataType", std::string(name(state.dataType))}, {"shape", state.shape}});
    }
    return json;
}

ModelDescription ModelDescription::fromJson(const Json& json)
{
    if (!json.is_object())
        throw JsonError("A model description must be a JSON object.");
    const auto version = requiredValue<int>(json, "formatVersion");
    if (version != kFormatVersion)
        throw JsonError("Unsupported description format version " + std::to_string(version) + ".");

    ModelDescription description;
    // Metadata may be missing or null, which leaves its fields as they were constructed.
    if (auto meta = json.find("metadata"); meta != json.end() && !meta->is_null()) {
        description.metadata.author = optionalValue<std::string>(*meta, "author");
        description.metadata.version = optionalValue<std::string>(*meta, "version");
        description.metadata.shortDescription = optionalValue<std::string>(*meta, "shortDescription");
        description.metadata.license = optionalValue<std::string>(*meta, "license");
        description.metadata.creatorDefined
            = optionalValue<std::map<std::string, std::string>>(*meta, "creatorDefined").value_or(std::map<std::string, std::string>{});
    }
    // The list of inputs must be present but may be empty; validate insists only on outputs.
    for (const auto& item : requiredList(json, "inputs"))
        description.inputs.push_back(readFeature(item));
    for (const auto& item : requiredList(json, "outputs"))
        description.outputs.push_back(readFeature(item));
    // When the key is present it must hold a list, so a null here is an error, unlike for
    // metadata.
    if (json.contains("states")) {
        for (const auto& item : requiredList(json, "states")) {
            StateDescription state;
            state.name = requiredValue<std::string>(item, "name");
            state.dataType = readDataType(item, state.name);
            // A state must give its shape, whereas a feature may leave it out.
            state.shape = requiredValue<std::vector<int64_t>>(item, "shape");
            description.states.push_back(std::move(state));
        }
    }
    // Runs once everything is filled in, so a description returned from here has passed every
    // check. One built or changed in code is checked only when validate is called on it.
    description.validate();
    return description;
}

void ModelDescription::validate() const
{
    if (outputs.empty())
        throw JsonError("The model declares no outputs.");
    // Inputs and outputs have separate sets, so an input and an output may share a name.
    std::set<std::string> inputNames;
    for (const auto& feature : inputs) {
        checkFeature(feature);
        checkUnique(inputNames, feature.name, "input");
    }
    std::set<std::string> outputNames;
    for (const auto& feature : outputs) {
        checkFeature(feature);
        checkUnique(outputNames, feature.name, "output");
    }
    // States come last because their names are compared with the complete sets of input and output
    // names.
    std::set<std::string> stateNames;
    for (const auto& state : states) {
        if (state.name.empty())
            throw JsonError("A state has an empty name.");
        checkUnique(stateNames, state.name, "state");
        // States travel in the same dictionaries as inputs and outputs.
        if (inputNames.count(state.name) || outputNames.count(state.name))
            throw JsonError("The state name \"" + state.name + "\" is also a feature name.");
        if (state.shape.empty())
            throw JsonError("The state \"" + state.name + "\" has no shape.");
        checkShape(state.shape, state.name);
    }
}

} // namespace platform
