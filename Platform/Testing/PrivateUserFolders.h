#pragma once

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Testing/ScopedEnvironment.h"

#include <filesystem>

namespace platform::testsupport {

// Points the user's data, cache and configuration folders of this process at
// fresh folders of its own. Test programs run side by side under one scratch
// home: without this, one program's saved model state, downloads or autostart
// entry show up in another's start-up.
class PrivateUserFolders {
public:
    PrivateUserFolders()
        : root_("vondrel-user-")
        , data_("XDG_DATA_HOME", made(root_ / "data"))
        , cache_("XDG_CACHE_HOME", made(root_ / "cache"))
        , config_("XDG_CONFIG_HOME", made(root_ / "config"))
    {
    }

    const std::filesystem::path& root() const { return root_.path(); }

private:
    static std::string made(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder);
        return folder.string();
    }

    platform::TemporaryFolder root_;
    ScopedEnvironment data_;
    ScopedEnvironment cache_;
    ScopedEnvironment config_;
};

} // namespace platform::testsupport
