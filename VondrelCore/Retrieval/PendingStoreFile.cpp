/*
 * Gives a retrieval store one deferred read of its file. It has no lock of its own, so the owning
 * store must hold its lock around each call.
 */
#include "VondrelCore/Retrieval/PendingStoreFile.h"

#include "Platform/Log/Logger.h"
#include "VondrelCore/Support/LogSubsystem.h"

namespace vondrel {

namespace {

const platform::Logger& retrievalStoreLogger()
{
    static const platform::Logger instance(logSubsystem, "RetrievalStore");
    return instance;
}

} // namespace

void PendingStoreFile::take(const std::function<void(const std::filesystem::path&)>& read)
{
    if (!file_)
        return;
    const std::filesystem::path file = std::move(*file_);
    // Cleared before the read, so a missing or failing file is not tried again.
    file_.reset();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return;
    try {
        read(file);
    } catch (const std::exception& error) {
        retrievalStoreLogger().notice("Vondrel: ", file.filename().string(), " not loaded: ", error.what());
    }
}

} // namespace vondrel
