#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/KindedError.h"
#include "VondrelCore/Backup/SnapshotPayload.h"
#include "VondrelCore/Cloud/iCloudDriveStore.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace vondrel {

class ModelContext;

// Copies the entity model into one JSON document per ISO week in the backup
// folder of the iCloud Drive container, and reads such a document back.
// Writes and reads run one at a time.
class BackupSnapshot {
public:
    enum class ErrorKind {
        writeFailed,
        readFailed
    };
    // Carries the underlying failure's text.
    class Error : public platform::KindedError<Error, ErrorKind> {
    public:
        static Error writeFailed(const std::string& description) { return Error(Kind::writeFailed, description); }
        static Error readFailed(const std::string& description) { return Error(Kind::readFailed, description); }

    private:
        Error(Kind kind, const std::string& description)
            : KindedError(kind, description, description)
        {
        }
    };

    explicit BackupSnapshot(std::shared_ptr<const iCloudDriveStore> store);

    const std::shared_ptr<const iCloudDriveStore>& store() const { return store_; }

    // Every Recording, Person, Company, Template, Speaker, Folder and Tag of
    // the context, in fetch order. Runs on the caller's thread, changes
    // nothing; a failed fetch throws its own error.
    static SnapshotPayload makePayload(const ModelContext& context, int64_t schemaVersion);

    // Writes "vondrel-metadata-<week>.json" for the week of `date`, replacing
    // that week's earlier file whole, and returns its path. Throws
    // iCloudDriveStore::StoreError when the folder cannot be made, Error
    // writeFailed when the payload cannot be encoded or written (the earlier
    // file then stays as it was).
    std::filesystem::path write(const SnapshotPayload& payload, platform::Date date);
    // Throws Error readFailed.
    SnapshotPayload read(const std::filesystem::path& file);

    // The ISO week-numbering year and week of `date` in the current time
    // zone, "%04d-W%02d".
    static std::string weekIdentifier(platform::Date date);

private:
    std::shared_ptr<const iCloudDriveStore> store_;
    std::mutex mutex_;
};

} // namespace vondrel
