/*
 * Supplies the model loaders with a load configuration, the cache folder paths and a
 * compile-then-load step; the functions share no state and need no call order.
 */
#include "ZerrantAudio/ML/MLModelConfigurationUtils.h"

#include "Platform/Files/Folders.h"

namespace zerrant::MLModelConfigurationUtils {

platform::ModelConfiguration defaultConfiguration(platform::ComputeUnits computeUnits)
{
    return platform::ModelConfiguration{computeUnits, true};
}

std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo)
{
    auto directory = platform::applicationSupportDirectory() / "ZerrantAudio" / "Models";
    if (repo)
        directory /= folderName(*repo);
    return directory;
}

std::filesystem::path modelsRootOf(const std::filesystem::path& modelFolder)
{
    const auto normal = modelFolder.lexically_normal();
    // Normalising keeps a trailing separator as an empty file name, so that is dropped first:
    // "/m/Models/x/" becomes "/m/Models/x", then "/m/Models".
    return (normal.has_filename() ? normal : normal.parent_path()).parent_path();
}

platform::CompiledModel compileAndLoad(const std::filesystem::path& package, const platform::ModelConfiguration& configuration)
{
    const auto compiled = platform::CompiledModel::compileModel(package);
    // The destructor runs after load has returned or thrown. It deletes the whole parent folder,
    // so compileModel must put its result in a folder of its own.
    struct RemoveFolder {
        std::filesystem::path folder;
        ~RemoveFolder()
        {
            // The error_code overload reports a failed removal instead of throwing, which inside a
            // destructor would end the program.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } removal{compiled.parent_path()};
    return platform::CompiledModel::load(compiled, configuration);
}

} // namespace zerrant::MLModelConfigurationUtils
