/*
 * An explicit `url` wins; otherwise the name "notes" gives "notes.store" in the data folder.
 */
#include "VondrelCore/Persistence/ModelConfiguration.h"

#include "Platform/Files/Folders.h"

namespace vondrel {

std::filesystem::path ModelConfiguration::storeFile() const
{
    if (url)
        return *url;
    return platform::vondrelSupportDirectory() / (name.value_or("default") + ".store");
}

} // namespace vondrel
