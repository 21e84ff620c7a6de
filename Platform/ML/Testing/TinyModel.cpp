#include "Platform/ML/Testing/TinyModel.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/ML/ModelFolder.h"
#include "Platform/ML/TensorBridge.h"

#include <torch/script.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

namespace platform::testsupport {

namespace {

// Compiling TorchScript is the slow part of writing a tiny model, and tests
// write the same few models again and again: each distinct module is built
// once per process, and once per test run where the run names a folder the
// processes share (VONDREL_TEST_MODEL_CACHE, set by tools/test inside its
// scratch folder, so nothing outlives the build that wrote it).

// Everything the module file depends on, as one string: the cache key.
std::string moduleKey(const std::string& source, const std::vector<std::pair<std::string, MultiArray>>& parameters)
{
    std::string key = source;
    for (const auto& [name, value] : parameters) {
        key += '\0' + name + '\0' + std::to_string(static_cast<int>(value.dataType())) + '\0' + shapeText(value.shape()) + '\0';
        for (int64_t i = 0; i < value.count(); ++i) {
            const double element = value.value(i);
            char bytes[sizeof element];
            std::memcpy(bytes, &element, sizeof element);
            key.append(bytes, sizeof bytes);
        }
    }
    return key;
}

// A file name for a key (64-bit FNV-1a); the file holds the key itself too,
// so a collision is a miss, not a wrong model.
std::string keyFileName(const std::string& key)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : key)
        hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.pt", static_cast<unsigned long long>(hash));
    return name;
}

std::optional<std::filesystem::path> sharedCacheFolder()
{
    const char* folder = std::getenv("VONDREL_TEST_MODEL_CACHE");
    if (!folder || !*folder)
        return std::nullopt;
    return std::filesystem::path(folder);
}

// The shared file: the key's length (8 bytes), the key, the module.
std::optional<std::string> readShared(const std::string& key)
{
    const auto folder = sharedCacheFolder();
    if (!folder)
        return std::nullopt;
    std::string contents;
    try {
        contents = readFile(*folder / keyFileName(key));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    uint64_t length = 0;
    if (contents.size() < sizeof length)
        return std::nullopt;
    std::memcpy(&length, contents.data(), sizeof length);
    if (contents.size() - sizeof length < length || contents.compare(sizeof length, length, key) != 0)
        return std::nullopt;
    return contents.substr(sizeof length + length);
}

void writeShared(const std::string& key, const std::string& module)
{
    const auto folder = sharedCacheFolder();
    if (!folder)
        return;
    const uint64_t length = key.size();
    std::string contents(sizeof length, '\0');
    std::memcpy(contents.data(), &length, sizeof length);
    contents += key;
    contents += module;
    writeFileAtomically(*folder / keyFileName(key), contents);
}

std::mutex cacheMutex;
std::map<std::string, std::string>& builtModules()
{
    static std::map<std::string, std::string> modules;
    return modules;
}

std::string buildModule(const std::string& source, const std::vector<std::pair<std::string, MultiArray>>& parameters)
{
    torch::jit::Module module("__torch__.TinyModel");
    for (const auto& [name, value] : parameters)
        module.register_parameter(name, detail::tensorCopy(value), false);
    module.define(source);
    std::ostringstream bytes;
    module.save(bytes);
    return std::move(bytes).str();
}

} // namespace

std::filesystem::path TinyModel::write(const std::filesystem::path& folder) const
{
    std::filesystem::create_directories(folder);
    writeTorchScriptModule(folder / kModelModuleFileName, source, parameters);
    writeModelDescription(folder, description);
    return folder;
}

void writeTorchScriptModule(const std::filesystem::path& file, const std::string& source,
    const std::vector<std::pair<std::string, MultiArray>>& parameters)
{
    const std::string key = moduleKey(source, parameters);
    std::optional<std::string> module;
    {
        std::lock_guard lock(cacheMutex);
        if (auto found = builtModules().find(key); found != builtModules().end())
            module = found->second;
    }
    if (!module) {
        module = readShared(key);
        if (!module) {
            module = buildModule(source, parameters);
            writeShared(key, *module);
        }
        std::lock_guard lock(cacheMutex);
        builtModules().emplace(key, *module);
    }
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(module->data(), static_cast<std::streamsize>(module->size()));
    if (!out.flush())
        throw std::runtime_error("cannot write the model module " + file.string());
}

MultiArray randomArray(std::vector<int64_t> shape, uint64_t seed, float scale)
{
    MultiArray array(std::move(shape), MultiArrayDataType::float32);
    std::mt19937_64 generator(seed);
    std::normal_distribution<float> distribution(0.0f, scale);
    auto* values = array.data<float>();
    for (int64_t i = 0; i < array.count(); ++i)
        values[i] = distribution(generator);
    return array;
}

} // namespace platform::testsupport
