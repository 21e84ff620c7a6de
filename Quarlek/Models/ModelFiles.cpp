/*
 * Finds where a stage's model lies in a folder, preferring a compiled model to a package, and
 * checks that a folder holds all three stages. Existence tests and directory walks take error
 * codes, so an unreadable path counts as absent instead of throwing. The lookups by name return a
 * path even when nothing is there; hasCompleteModels therefore tests the runtime's files in the
 * folder that path belongs to.
 */
#include "Quarlek/Models/ModelFiles.h"

#include "Platform/ML/ModelFolder.h"

#include <array>
#include <system_error>

namespace fs = std::filesystem;

namespace quarlek::ModelUtilities {
namespace {

bool pathExists(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}

bool holdsRuntimeModel(const fs::path& folder)
{
    return pathExists(folder / platform::kModelModuleFileName) && pathExists(folder / platform::kModelDescriptionFileName);
}

fs::path compiledPath(const fs::path& folder, std::string_view name)
{
    return folder / (std::string(name) + platform::kCompiledModelExtension);
}

fs::path packagePath(const fs::path& folder, std::string_view name)
{
    return folder / (std::string(name) + platform::kModelPackageExtension);
}

bool packageExists(const fs::path& package)
{
    return pathExists(package / kPackageModelFile) || holdsRuntimeModel(package);
}

} // namespace

fs::path detectModelURL(const fs::path& folder, std::string_view name)
{
    const fs::path compiled = compiledPath(folder, name);
    const fs::path package = packagePath(folder, name);
    // A compiled folder wins by existing, whatever it holds; the package is examined only when
    // there is none.
    if (pathExists(compiled) || !packageExists(package))
        return compiled;
    return package / kPackageModelFile;
}

fs::path detectModelURL(const fs::path& folder, std::string_view name, bool recursive)
{
    if (!recursive)
        return detectModelURL(folder, name);
    const fs::path compiled = compiledPath(folder, name);
    if (pathExists(compiled))
        return compiled;
    const std::string wanted = compiled.filename().string();
    std::error_code error;
    // A failed open or step ends the walk and gives the same result as no match. Directory order
    // is unspecified, so among several matches any may come first.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().filename() == wanted)
            return it->path();
    return compiled;
}

std::optional<fs::path> detectModelURL(const fs::path& folder)
{
    std::error_code error;
    // Gathered first because two passes follow: a compiled model must win even when a package is
    // listed before it.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    for (const auto& entry : entries)
        if (entry.extension() == platform::kCompiledModelExtension)
            return entry;
    for (const auto& entry : entries)
        if (entry.extension() == platform::kModelPackageExtension)
            return entry / kPackageModelFile;
    return std::nullopt;
}

bool hasCompleteModels(const fs::path& folder)
{
    for (const auto name : std::array{kMelSpectrogramModelName, kAudioEncoderModelName, kTextDecoderModelName}) {
        const fs::path model = detectModelURL(folder, name);
        // A compiled path is itself the folder to check, while a package path points at the model
        // file inside, so the package around it is looked up.
        const fs::path container = model.extension() == platform::kCompiledModelExtension
            ? model
            : platform::enclosingModelPackage(model);
        if (!holdsRuntimeModel(container))
            return false;
    }
    return true;
}

} // namespace quarlek::ModelUtilities
