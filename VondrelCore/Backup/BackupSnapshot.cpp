#include "VondrelCore/Backup/BackupSnapshot.h"

#include "Platform/Files/AtomicFile.h"
#include "VondrelCore/Entities/Company.h"
#include "VondrelCore/Entities/Folder.h"
#include "VondrelCore/Entities/Note.h"
#include "VondrelCore/Entities/Person.h"
#include "VondrelCore/Entities/Recording.h"
#include "VondrelCore/Entities/Speaker.h"
#include "VondrelCore/Entities/Tag.h"
#include "VondrelCore/Entities/Template.h"
#include "VondrelCore/Entities/Transcript.h"
#include "VondrelCore/Entities/TranscriptSegment.h"
#include "VondrelCore/Persistence/ModelContext.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vondrel {

namespace {

SnapshotRecording snapshotOf(const Recording& recording)
{
    SnapshotRecording record{recording.id(),
        recording.title(),
        recording.startedAt(),
        recording.duration(),
        recording.audioFileURL(),
        std::string(rawValue(recording.source())),
        std::string(rawValue(recording.status())),
        std::nullopt,
        std::nullopt,
        {}};
    if (const auto note = recording.note()) {
        record.rawNotes = note->rawNotes();
        record.enhancedNotes = note->enhancedNotes();
    }
    if (const auto transcript = recording.transcript())
        for (const auto& segment : transcript->segments())
            record.transcriptSegments.push_back({segment->id(), segment->startSec(), segment->endSec(), segment->text(),
                segment->confidence(), segment->speakerLocalID()});
    return record;
}

std::optional<platform::Uuid> idOf(const auto& object) { return object ? std::optional(object->id()) : std::nullopt; }

} // namespace

BackupSnapshot::BackupSnapshot(std::shared_ptr<const iCloudDriveStore> store)
    : store_(std::move(store))
{
}

SnapshotPayload BackupSnapshot::makePayload(const ModelContext& context, int64_t schemaVersion)
{
    const auto recordings = context.fetch<Recording>();
    const auto people = context.fetch<Person>();
    const auto companies = context.fetch<Company>();
    const auto templates = context.fetch<Template>();
    const auto speakers = context.fetch<Speaker>();
    const auto folders = context.fetch<Folder>();
    const auto tags = context.fetch<Tag>();

    SnapshotPayload payload{schemaVersion, std::chrono::system_clock::now(), {}, {}, {}, {}, {}, {}, {}};
    for (const auto& recording : recordings)
        payload.recordings.push_back(snapshotOf(*recording));
    for (const auto& person : people)
        payload.people.push_back(
            {person->id(), person->name(), person->email(), person->aliases(), idOf(person->company())});
    for (const auto& company : companies)
        payload.companies.push_back({company->id(), company->name(), company->domain()});
    for (const auto& notesTemplate : templates)
        payload.templates.push_back({notesTemplate->id(), notesTemplate->name(), notesTemplate->prompt(),
            notesTemplate->structure(), notesTemplate->isCustom()});
    for (const auto& speaker : speakers)
        payload.speakers.push_back({speaker->id(), speaker->label(), speaker->color(), speaker->isMe()});
    for (const auto& folder : folders)
        payload.folders.push_back({folder->id(), folder->name(), idOf(folder->parentFolder())});
    for (const auto& tag : tags)
        payload.tags.push_back({tag->id(), tag->name(), tag->color()});
    return payload;
}

std::filesystem::path BackupSnapshot::write(const SnapshotPayload& payload, platform::Date date)
{
    std::lock_guard lock(mutex_);
    const auto folder = store_->backupsFolder();
    const auto file = folder / ("vondrel-metadata-" + weekIdentifier(date) + ".json");
    try {
        platform::ScopedDateEncoding dates(platform::DateEncoding::iso8601);
        const platform::Json json = payload;
        platform::writeFileAtomically(
            file, platform::writeJson(json, {.prettyPrinted = true, .sortedKeys = true, .escapeSlashes = true}));
    } catch (const std::exception& error) {
        throw Error::writeFailed(error.what());
    }
    return file;
}

SnapshotPayload BackupSnapshot::read(const std::filesystem::path& file)
{
    std::lock_guard lock(mutex_);
    try {
        const auto text = platform::readFile(file);
        platform::ScopedDateEncoding dates(platform::DateEncoding::iso8601);
        return platform::parseJson(text).get<SnapshotPayload>();
    } catch (const std::exception& error) {
        throw Error::readFailed(error.what());
    }
}

std::string BackupSnapshot::weekIdentifier(platform::Date date)
{
    using namespace std::chrono;
    // Picks up the time zone as it is now, not as it was at the first call.
    ::tzset();
    const std::time_t seconds = floor<std::chrono::seconds>(date).time_since_epoch().count();
    std::tm local{};
    ::localtime_r(&seconds, &local);
    const sys_days day{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)}
        / std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    // The ISO week belongs to the year of its Thursday.
    const sys_days thursday = day + days{4 - static_cast<int>(weekday{day}.iso_encoding())};
    const year weekYear = year_month_day{thursday}.year();
    const auto week = (thursday - sys_days{weekYear / January / 1}).count() / 7 + 1;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-W%02d", static_cast<int>(weekYear), static_cast<int>(week));
    return buffer;
}

} // namespace vondrel
