#include "VondrelMac/Environment/AppStateEnvironment.h"

#include "Platform/Files/Folders.h"
#include "Platform/Secrets/SecretServiceKeyStore.h"
#include "VondrelMac/Diarization/StreamingDiarizer.h"
#include "VondrelCore/AI/SystemURLOpener.h"
#include "VondrelCore/Calendar/IcsCalendarSource.h"
#include "VondrelMac/App/DesktopFileRevealer.h"
#include "VondrelMac/App/FileDialogOpenPanel.h"
#include "VondrelMac/App/DialogPrinter.h"
#include "VondrelMac/Settings/LoginItem.h"
#include "VondrelMac/App/FileDialogSavePanel.h"
#include "VondrelMac/Environment/SystemColorScheme.h"
#include "VondrelMac/Diarization/ZerrantDiarizer.h"
#include "VondrelMac/Playback/QtAudioPlayer.h"
#include "VondrelCore/Network/NetworkActivityStore.h"
#include "VondrelCore/Support/AccountName.h"
#include "VondrelCore/Whisper/QuarlekEngine.h"

namespace vondrel {

void AppStateEnvironment::completeWithDefaults()
{
    if (!settings)
        settings = std::make_shared<SettingsStore>();
    if (!keyStore)
        keyStore = std::make_shared<platform::SecretServiceKeyStore>();
    if (!accountFullName)
        accountFullName = &AppStateEnvironment::systemAccountFullName;
    if (!clock)
        clock = platform::Clock::system();
    if (!loginItem)
        loginItem = std::make_shared<LoginItem>(LoginItem::forCurrentUser());
    if (!libraryFileWrite)
        libraryFileWrite = LibraryWriter::writeFile;
    if (!libraryFileRead)
        libraryFileRead = LibraryFile::read;
    if (!makeLocalModelManager)
        makeLocalModelManager = [] { return std::make_shared<LocalModelManager>(); };
    if (!makeLocalInferenceServer) {
        // The install reads its settings on a background task, through a
        // settings object of its own.
        makeLocalInferenceServer = [clock = clock, file = settings->fileName()] {
            LocalInferenceServer::Options options;
            options.clock = clock;
            options.setting = [file](std::string_view key) { return SettingsStore(file).string(key); };
            return std::make_shared<LocalInferenceServer>(std::move(options));
        };
    }
    if (!makeTranscriptionEngine)
        makeTranscriptionEngine = [] { return std::make_shared<QuarlekEngine>(); };
    if (!makeEmbeddingService)
        makeEmbeddingService = [](const std::string& source) { return std::make_shared<EmbeddingService>(source); };
    if (!makeCalendarSource)
        makeCalendarSource = [settings = settings, clock = clock] { return std::make_shared<IcsCalendarSource>(settings, clock); };
    if (!urlOpener)
        urlOpener = std::make_shared<SystemURLOpener>();
    if (!makeDiarizationEngine)
        makeDiarizationEngine = [keyStore = keyStore] { return std::make_shared<ZerrantDiarizer>(keyStore); };
    if (!makeStreamingDiarizer)
        makeStreamingDiarizer = [] { return std::make_shared<StreamingDiarizer>(); };
    if (!retrievalFolder)
        retrievalFolder = platform::applicationSupportDirectory() / "Vondrel";
    if (!networkLogFile)
        networkLogFile = NetworkActivityStore::defaultFile();
    if (!savePanel)
        savePanel = std::make_shared<FileDialogSavePanel>();
    if (!openPanel)
        openPanel = std::make_shared<FileDialogOpenPanel>();
    if (!printer)
        printer = std::make_shared<DialogPrinter>();
    if (!makeAudioPlayer)
        makeAudioPlayer = [](const std::filesystem::path& file) { return std::make_unique<QtAudioPlayer>(file); };
    // The main window's desktop facilities.
    if (!fileRevealer)
        fileRevealer = std::make_shared<DesktopFileRevealer>();
    if (!makeSystemColorScheme)
        makeSystemColorScheme = [] { return std::make_unique<SystemColorScheme>(); };
    if (!detectHardware)
        detectHardware = &MacHardwareInfo::detect;
}

std::string AppStateEnvironment::systemAccountFullName()
{
    return vondrel::systemAccountFullName();
}

} // namespace vondrel
