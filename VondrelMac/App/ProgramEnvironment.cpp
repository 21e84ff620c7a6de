/*
 * Fills the empty members of a given environment with the program's own services and returns the
 * result. Members are tested one by one, so a caller can replace one and keep the defaults for the
 * rest. The order matters where a default captures an earlier member, as with the settings and the
 * clock. Some services are built here at once, while the make members hold factories that build an
 * object when called.
 */
#include "VondrelMac/App/ProgramEnvironment.h"

#include "Platform/Files/Folders.h"
#include "Platform/Secrets/SecretServiceKeyStore.h"
#include "VondrelMac/Diarization/StreamingDiarizer.h"
#include "VondrelCore/AI/SystemURLOpener.h"
#include "VondrelCore/Calendar/IcsCalendarSource.h"
#include "VondrelMac/App/DesktopFileRevealer.h"
#include "VondrelMac/App/FileDialogOpenPanel.h"
#include "VondrelMac/App/DialogPrinter.h"
#include "VondrelMac/Settings/AutostartLoginItem.h"
#include "VondrelMac/App/FileDialogSavePanel.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Library/LibraryWriter.h"
#include "VondrelMac/App/SystemColorScheme.h"
#include "VondrelMac/Diarization/ZerrantDiarizer.h"
#include "VondrelMac/Playback/QtAudioPlayer.h"
#include "VondrelCore/Network/NetworkActivityStore.h"
#include "VondrelCore/Support/AccountName.h"
#include "VondrelCore/Whisper/QuarlekEngine.h"

namespace vondrel {

AppStateEnvironment programEnvironment(AppStateEnvironment given)
{
    // Comes first because the inference server default calls fileName() on it and the calendar
    // default captures it.
    if (!given.settings)
        given.settings = std::make_shared<SettingsStore>();
    if (!given.keyStore)
        given.keyStore = std::make_shared<platform::SecretServiceKeyStore>();
    // Only the function's address is stored; the name is looked up when it is called.
    if (!given.accountFullName)
        given.accountFullName = &systemAccountFullName;
    // Must stay above the inference server and calendar defaults: they copy the clock into their
    // captures and would otherwise keep an empty one.
    if (!given.clock)
        given.clock = platform::Clock::system();
    if (!given.loginItem)
        given.loginItem = std::make_shared<AutostartLoginItem>(AutostartLoginItem::forCurrentUser());
    if (!given.libraryFileWrite)
        given.libraryFileWrite = LibraryWriter::writeFile;
    if (!given.libraryFileRead)
        given.libraryFileRead = LibraryFile::read;
    if (!given.makeLocalModelManager)
        given.makeLocalModelManager = [] { return std::make_shared<LocalModelManager>(); };
    if (!given.makeLocalInferenceServer) {
        // The install reads its settings on a background task, through a
        // settings object of its own.
        given.makeLocalInferenceServer = [clock = given.clock, file = given.settings->fileName()] {
            LocalInferenceServer::Options options;
            options.clock = clock;
            // Captures the file name and opens a SettingsStore for each key asked, so the
            // background task never touches the object in given.settings.
            options.setting = [file](std::string_view key) { return SettingsStore(file).string(key); };
            return std::make_shared<LocalInferenceServer>(std::move(options));
        };
    }
    if (!given.makeTranscriptionEngine)
        given.makeTranscriptionEngine = [] { return std::make_shared<QuarlekEngine>(); };
    if (!given.makeEmbeddingService)
        given.makeEmbeddingService = [](const std::string& source) { return std::make_shared<EmbeddingService>(source); };
    // Unlike the server's, this factory hands on the program's own settings object, so the
    // calendar source and the rest of the program work on the same one.
    if (!given.makeCalendarSource)
        given.makeCalendarSource = [settings = given.settings, clock = given.clock] { return std::make_shared<IcsCalendarSource>(settings, clock); };
    if (!given.urlOpener)
        given.urlOpener = std::make_shared<SystemURLOpener>();
    if (!given.makeDiarizationEngine)
        given.makeDiarizationEngine = [] { return std::make_shared<ZerrantDiarizer>(); };
    if (!given.makeStreamingDiarizer)
        given.makeStreamingDiarizer = [] { return std::make_shared<StreamingDiarizer>(); };
    if (!given.retrievalFolder)
        given.retrievalFolder = platform::applicationSupportDirectory() / "Vondrel";
    if (!given.networkLogFile)
        given.networkLogFile = NetworkActivityStore::defaultFile();
    if (!given.savePanel)
        given.savePanel = std::make_shared<FileDialogSavePanel>();
    if (!given.openPanel)
        given.openPanel = std::make_shared<FileDialogOpenPanel>();
    if (!given.printer)
        given.printer = std::make_shared<DialogPrinter>();
    // A player is tied to its file, so each call makes a new one.
    if (!given.makeAudioPlayer)
        given.makeAudioPlayer = [](const std::filesystem::path& file) { return std::make_unique<QtAudioPlayer>(file); };
    // The main window's desktop facilities.
    if (!given.fileRevealer)
        given.fileRevealer = std::make_shared<DesktopFileRevealer>();
    // Constructing the scheme puts an event filter on the application object and queries the
    // session bus, so that work waits until the factory is called.
    if (!given.makeSystemColorScheme)
        given.makeSystemColorScheme = [] { return std::make_unique<SystemColorScheme>(); };
    if (!given.detectHardware)
        given.detectHardware = &MacHardwareInfo::detect;
    return given;
}

} // namespace vondrel
