/*
 * Builds a model-support table, optionally merged with the built-in one, and answers which models
 * a device may use. Construction merges first and then computes the derived lists, because a merge
 * can add models that change what is known and what each entry disables. Reading from JSON goes
 * through the same constructor, so a decoded table has its derived lists as well. Lookup matches
 * identifiers as prefixes and falls back to the default entry.
 */
#include "Quarlek/Models/ModelSupportConfig.h"

#include "Platform/Values/JsonFields.h"
#include "Quarlek/Models/Constants.h"
#include "Quarlek/Support/Logging.h"

#include <algorithm>
#include <set>

namespace quarlek {
namespace {

void appendUnique(std::vector<std::string>& into, const std::vector<std::string>& names)
{
    for (const auto& name : names)
        if (std::find(into.begin(), into.end(), name) == into.end())
            into.push_back(name);
}

bool contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string quotedList(const std::vector<std::string>& names)
{
    std::string text = "[";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ", \"" : "\"") + names[i] + "\"";
    return text + "]";
}

} // namespace

ModelSupportConfig::ModelSupportConfig(std::string repoName, std::string repoVersion,
    std::vector<DeviceSupport> deviceSupports, bool includeFallback)
    : repoName(std::move(repoName))
    , repoVersion(std::move(repoVersion))
    , deviceSupports(std::move(deviceSupports))
{
    if (includeFallback) {
        // Only reached on request: the built-in table must itself be built without
        // includeFallback, or its construction would ask for itself.
        const auto& fallback = Constants::fallbackModelSupportConfig();
        // The member is meant, as the parameter of the same name has already been moved from.
        if (fallback.repoName.find(this->repoName) != std::string::npos)
            this->deviceSupports = combineDeviceSupports(this->deviceSupports, fallback.deviceSupports);
    }
    computeDerived();
}

void ModelSupportConfig::computeDerived()
{
    // The known list must be complete before any disabled list is derived from it. If one entry
    // supports tiny and base and another tiny and small, the known models are tiny, base and
    // small; the first entry disables small, the second base.
    knownModels.clear();
    for (const auto& entry : deviceSupports)
        appendUnique(knownModels, entry.models.supported);
    defaultSupport = DeviceSupport{std::nullopt, {}, ModelSupport{"openai_whisper-base", knownModels, {}}};
    for (auto& entry : deviceSupports) {
        entry.models.disabled.clear();
        for (const auto& name : knownModels)
            if (!contains(entry.models.supported, name))
                entry.models.disabled.push_back(name);
    }
}

std::vector<DeviceSupport> ModelSupportConfig::combineDeviceSupports(const std::vector<DeviceSupport>& remote,
    const std::vector<DeviceSupport>& fallback)
{
    std::set<std::string> remoteIdentifiers;
    for (const auto& entry : remote)
        remoteIdentifiers.insert(entry.identifiers.begin(), entry.identifiers.end());

    std::vector<DeviceSupport> merged;
    for (const auto& entry : remote) {
        // One identifier in common is enough for a match, compared as whole strings and not as
        // prefixes.
        auto match = std::find_if(fallback.begin(), fallback.end(), [&](const DeviceSupport& candidate) {
            return std::any_of(candidate.identifiers.begin(), candidate.identifiers.end(),
                [&](const std::string& id) { return contains(entry.identifiers, id); });
        });
        if (match == fallback.end()) {
            merged.push_back(entry);
            continue;
        }
        // The remote entry keeps its chips, identifiers and default model; the fallback only adds
        // supported names it lacks, after its own.
        DeviceSupport combined = entry;
        appendUnique(combined.models.supported, match->models.supported);
        combined.models.disabled.clear();
        merged.push_back(std::move(combined));
    }
    for (const auto& entry : fallback) {
        // A fallback entry sharing even one identifier is left out whole, so it does not appear
        // beside the remote entry that has that identifier.
        const bool shared = std::any_of(entry.identifiers.begin(), entry.identifiers.end(),
            [&](const std::string& id) { return remoteIdentifiers.count(id) > 0; });
        if (!shared)
            merged.push_back(entry);
    }
    return merged;
}

ModelSupport ModelSupportConfig::modelSupport(std::string_view deviceIdentifier) const
{
    const DeviceSupport* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& entry : deviceSupports) {
        for (const auto& identifier : entry.identifiers) {
            if (!deviceIdentifier.starts_with(identifier))
                continue;
            // For "iPhone14,2", the identifier "iPhone14" (8 characters) beats "iPhone1" (7)
            // wherever it stands. The strict comparison keeps the first of equal lengths, and the
            // test of best lets an empty identifier, of length 0, match when nothing else has.
            if (!best || identifier.size() > bestLength) {
                best = &entry;
                bestLength = identifier.size();
            }
        }
    }
    if (best) {
        Logging::debug("Matched ", deviceIdentifier, " to devices: ", quotedList(best->identifiers));
        return best->models;
    }
    Logging::info("No device support found for ", deviceIdentifier, ", using default");
    return defaultSupport.models;
}

void to_json(platform::Json& json, const ModelSupportConfig& config)
{
    // The known models and default entry are not written, as reading computes them again.
    json = platform::Json::object();
    json["name"] = config.repoName;
    json["version"] = config.repoVersion;
    json["device_support"] = config.deviceSupports;
}

void from_json(const platform::Json& json, ModelSupportConfig& config)
{
    // The new table is complete before it is assigned, so a missing field throws with config still
    // unchanged.
    config = ModelSupportConfig(platform::requiredValue<std::string>(json, "name"),
        platform::requiredValue<std::string>(json, "version"),
        platform::requiredValue<std::vector<DeviceSupport>>(json, "device_support"), true);
}

} // namespace quarlek
