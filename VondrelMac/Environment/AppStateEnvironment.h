#pragma once

#include "Platform/Audio/SoundServerOptions.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Secrets/KeyStore.h"
#include "VondrelCore/AI/URLOpening.h"
#include "VondrelCore/Retrieval/EmbeddingService.h"
#include "VondrelCore/Settings/SettingsStore.h"
#include "VondrelMac/Keys/ApiKeyStore.h"
#include "VondrelMac/LocalModels/LocalInferenceServer.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/Environment/AudioPlayer.h"
#include "VondrelMac/Environment/ColorSchemePreference.h"
#include "VondrelMac/Environment/LibraryStorage.h"
#include "VondrelMac/Import/AudioImportRules.h"
#include "VondrelMac/Environment/LoginItem.h"
#include "VondrelMac/Environment/OpenPanel.h"
#include "VondrelMac/Environment/Printer.h"
#include "VondrelMac/Environment/SavePanel.h"
#include "VondrelMac/Environment/FileRevealer.h"
#include "VondrelMac/LocalModels/MacHardwareInfo.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

class StreamingDiarizer;
class CalendarEventSource;
class URLOpening;
class DiarizationEngine;
class TranscriptionEngine;

// What the application state is built on, handed in whole: the program's
// own (App/ProgramEnvironment) or a test's fakes.
struct AppStateEnvironment {
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<platform::KeyStore> keyStore;
    ApiKeyStore::Options keyOptions;
    // The user's full name as the system reports it.
    std::function<std::string()> accountFullName;
    std::shared_ptr<platform::Clock> clock;
    std::function<std::shared_ptr<LocalModelManager>()> makeLocalModelManager;
    std::function<std::shared_ptr<LocalInferenceServer>()> makeLocalInferenceServer;
    // The Whisper recogniser behind the engine protocol, made on first need.
    std::function<std::shared_ptr<TranscriptionEngine>()> makeTranscriptionEngine;
    // The retrieval index's embedding service for a model source (a folder
    // or a Hub id).
    std::function<std::shared_ptr<EmbeddingService>(const std::string& modelSource)> makeEmbeddingService;
    // The calendar's source, for the state's calendar observer and the
    // onboarding permission questions (default: the .ics calendars folder).
    std::function<std::shared_ptr<CalendarEventSource>()> makeCalendarSource;
    // Opens links with the desktop's handler (meeting links, the follow-up
    // e-mail's mailto: link).
    std::shared_ptr<URLOpening> urlOpener;
    // The offline diarizer adapter, made once at start.
    std::function<std::shared_ptr<DiarizationEngine>()> makeDiarizationEngine;
    // The live speaker detection adapter, made once at start.
    std::function<std::shared_ptr<StreamingDiarizer>()> makeStreamingDiarizer;
    // Where live transcription writes its window files (default: the
    // system's temporary folder).
    std::filesystem::path liveTemporaryFolder;
    // The sound server the capture sources and the input list use (default:
    // the user's own).
    platform::SoundServerOptions soundServer;
    // Where the retrieval index keeps vectors.bin, chunks.json and its
    // manifest.
    std::optional<std::filesystem::path> retrievalFolder;
    // Whether finished recordings are indexed for retrieval and the library
    // load starts the back-fill of older ones: on in the program, off unless
    // asked for in tests (indexing loads the embedding model).
    bool retrievalIndexing = false;
    // What writes the library file on the library's writer thread.
    LibraryStorage::FileWrite libraryFileWrite;
    // What copies an imported file's bytes into the recordings folder
    // (tests hold a copy under way); empty: a plain copy.
    FileCopy importFileCopy;
    // What reads the library file, on a worker thread for a large one (tests
    // hold a load there).
    LibraryStorage::Reader libraryFileRead;
    // The network activity log's database file.
    std::optional<std::filesystem::path> networkLogFile;
    // Where exports are saved: the desktop's save dialog in the program.
    std::shared_ptr<SavePanel> savePanel;
    // Where imports come from: the desktop's open dialog in the program.
    std::shared_ptr<OpenPanel> openPanel;
    // Where the shared summary is printed: the desktop's print dialog in the
    // program.
    std::shared_ptr<Printer> printer;
    // Opens the meeting page's audio player on a file (default: Qt
    // Multimedia on the default output).
    AudioPlayerFactory makeAudioPlayer;
    // The main window's desktop facilities: "Show in File Manager", the
    // desktop's colour preference for the System theme (default: the
    // settings portal) and this computer's facts for the first-run picks.
    std::shared_ptr<FileRevealer> fileRevealer;
    std::function<std::unique_ptr<ColorSchemePreference>()> makeSystemColorScheme;
    std::function<MacHardwareInfo()> detectHardware;
    // The autostart entry "Launch at login" writes (default: the user's
    // autostart folder and this program).
    std::shared_ptr<LoginItem> loginItem;

    // The names of the members left empty, in declared order; the state
    // refuses an environment with any.
    std::vector<std::string_view> emptyMembers() const;
};

} // namespace vondrel
