/*
 * Reads, writes and locates the description of a model folder, and turns a package into a compiled
 * model by checking it and copying it. compileModelPackage first resolves the path to its
 * enclosing package, then runs the same description reader that other callers use, then loads the
 * module, and touches the destination only after all of that has succeeded. Failures of the copy
 * or the renames are undone as far as possible and reported as a ModelError.
 */
#include "Platform/ML/ModelFolder.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/ML/ReadBudget.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/SafeModuleLoader.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

namespace platform {

namespace fs = std::filesystem;

ModelDescription readModelDescription(const fs::path& folder)
{
    const auto file = folder / kModelDescriptionFileName;
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        throw ModelError(ModelError::Kind::descriptionMissing,
            "The model at " + folder.string() + " has no " + kModelDescriptionFileName + ".");
    // A description is a few kilobytes of JSON; its size is checked before it is read.
    if (const auto size = fs::file_size(file, error); !error)
        ReadBudget(file, size).charge(size, ReadBudget::kJsonBytesPerByte, "its description");
    try {
        return ModelDescription::fromJson(parseJson(readFile(file)));
    } catch (const JsonError& problem) {
        throw ModelError(ModelError::Kind::invalidDescription,
            "The description of the model at " + folder.string() + " is invalid: " + problem.what());
    } catch (const FileError& problem) {
        throw ModelError(ModelError::Kind::invalidDescription,
            "The description of the model at " + folder.string() + " could not be read: " + problem.what());
    }
}

void writeModelDescription(const fs::path& folder, const ModelDescription& description)
{
    description.validate();
    writeFileAtomically(folder / kModelDescriptionFileName, writeJson(description.toJson(), {.prettyPrinted = true, .escapeSlashes = false}));
}

fs::path enclosingModelPackage(const fs::path& path)
{
    // Walks upward one parent at a time. "a/M.mlpackage/" has an empty last component and so no
    // extension, but its parent "a/M.mlpackage" matches.
    for (auto candidate = path; !candidate.empty(); candidate = candidate.parent_path()) {
        if (candidate.extension() == kModelPackageExtension)
            return candidate;
        // The root is its own parent, so without this stop an absolute path outside any package
        // would loop forever. A relative path ends at the empty path instead.
        if (candidate == candidate.parent_path())
            break;
    }
    return {};
}

fs::path compileModelPackage(const fs::path& path, const fs::path& destinationFolder)
{
    std::error_code error;
    if (!fs::exists(path, error))
        throw ModelError(ModelError::Kind::modelNotFound, "No model package at " + path.string() + ".");
    const auto package = enclosingModelPackage(path);
    if (package.empty() || !fs::is_directory(package, error))
        throw ModelError(ModelError::Kind::compileFailed, path.string() + " is not a model package.");

    // Called for its exceptions alone; the description it returns is dropped.
    readModelDescription(package);
    const auto module = package / kModelModuleFileName;
    if (!fs::is_regular_file(module, error))
        throw ModelError(ModelError::Kind::moduleMissing, "The model at " + package.string() + " has no " + kModelModuleFileName + ".");
    detail::loadSafeModule(module, package);

    const auto stem = package.stem().string();
    const auto target = destinationFolder / (stem + kCompiledModelExtension);
    const auto unique = Uuid::random().toString();
    // The partial copy sits in the destination folder itself, so the renames below normally stay
    // on one file system. The random suffix keeps two compilations of the same stem from sharing a
    // working folder.
    const auto partial = destinationFolder / ("." + stem + ".partial-" + unique);
    const auto replaced = destinationFolder / ("." + stem + ".replaced-" + unique);
    try {
        fs::create_directories(destinationFolder);
        fs::copy(package, partial, fs::copy_options::recursive);
        // Swap the new folder in; readers see the old model or the new one.
        const bool hadTarget = fs::exists(target);
        // A rename cannot replace a folder that still has files in it, so the old model moves
        // aside first and is deleted only once the new one is in place.
        if (hadTarget)
            fs::rename(target, replaced);
        fs::rename(partial, target);
        if (hadTarget)
            fs::remove_all(replaced, error);
    } catch (const fs::filesystem_error& problem) {
        fs::remove_all(partial, error);
        // A missing target with a folder set aside means the second rename failed, so the old
        // model goes back under its name.
        if (!fs::exists(target, error) && fs::exists(replaced, error))
            fs::rename(replaced, target, error);
        throw ModelError(ModelError::Kind::compileFailed,
            "The model package at " + package.string() + " could not be compiled: " + problem.code().message() + ".");
    }
    return target;
}

} // namespace platform
