#include "Platform/Net/HttpClient.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/Testing/LoopbackServer.h"
#include "Platform/Testing/PrivateUserFolders.h"
#include "VondrelCore/Network/NetworkActivityStore.h"
#include "VondrelCore/Qml/RefusingNetworkAccessFactory.h"
#include "VondrelCore/Testing/FakeSettingsPortal.h"
#include "VondrelCore/Testing/FrameWaiter.h"
#include "VondrelMac/App/SystemColorScheme.h"
#include "VondrelMac/App/VondrelMacApp.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/tests/qml/ChatTestSupport.h"
#include "VondrelMac/tests/qml/CloudNotesTestSupport.h"
#include "VondrelMac/tests/qml/CalendarFilesTestSupport.h"
#include "VondrelMac/tests/qml/WallClockTestSupport.h"
#include "VondrelMac/LocalModels/LocalModelManager.h"
#include "VondrelMac/State/AppState.h"
#include "VondrelMac/tests/qml/BatchTestSupport.h"
#include "VondrelMac/tests/qml/CardsTestSupport.h"
#include "VondrelMac/tests/qml/GallerySupport.h"
#include "VondrelMac/tests/qml/LayoutTestSupport.h"
#include "VondrelMac/tests/qml/PageTestSupport.h"
#include "VondrelMac/tests/qml/ChatViewTestSupport.h"
#include "VondrelMac/tests/qml/LiveViewTestSupport.h"
#include "VondrelMac/tests/qml/ModelHubTestSupport.h"
#include "VondrelMac/tests/qml/NotesTestSupport.h"
#include "VondrelMac/tests/qml/PanelTestSupport.h"
#include "VondrelMac/tests/qml/RecordingTestSupport.h"
#include "VondrelMac/tests/qml/RecipesTestSupport.h"
#include "VondrelMac/tests/qml/SheetsTestSupport.h"
#include "VondrelMac/tests/State/AppStateFixture.h"
#include "VondrelMac/Processing/ProcessingArea.h"
#include "VondrelMac/tests/qml/HeaderTestSupport.h"
#include "VondrelMac/tests/qml/HomeTestSupport.h"
#include "VondrelMac/tests/qml/PopupTestSupport.h"
#include "VondrelMac/tests/qml/RecorderTestSupport.h"
#include "VondrelMac/tests/qml/RecordingCardTestSupport.h"
#include "VondrelMac/tests/qml/RecordingsTestSupport.h"
#include "VondrelMac/tests/qml/SettingsTestSupport.h"
#include "VondrelMac/tests/qml/SidebarTestSupport.h"
#include "VondrelMac/tests/qml/TrayTestSupport.h"
#include "VondrelMac/tests/qml/UpcomingTestSupport.h"
#include "VondrelMac/tests/qml/WindowStateTestSupport.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QUrl>

#include <QQmlContext>
#include <QLocale>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuickTest/quicktest.h>

#include <ctime>
#include <map>
#include <memory>

Q_IMPORT_QML_PLUGIN(VondrelMacPlugin)
Q_IMPORT_QML_PLUGIN(VondrelCorePlugin)

// Network logs of the screen's tests, each in a folder of its own.
class NetworkLogTestSupport : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QObject* makeStore()
    {
        vondrel::NetworkActivityStore::Options options;
        options.file = root() / ("log" + std::to_string(++stores_)) / "NetworkActivityLog.store";
        options.appVersion = "1.0.0";
        return new vondrel::NetworkActivityStore(std::move(options), this);
    }
    // A store whose file cannot be made: its folder is a plain file.
    Q_INVOKABLE QObject* makeUnavailableStore()
    {
        QFile(QString::fromStdString((root() / "plain").string())).open(QIODevice::WriteOnly);
        vondrel::NetworkActivityStore::Options options;
        options.file = root() / "plain" / "NetworkActivityLog.store";
        return new vondrel::NetworkActivityStore(std::move(options), this);
    }
    // `failure`: why the request failed, for one that did.
    Q_INVOKABLE void record(QObject* store, const QString& host, const QString& category, int status, const QString& failure = {})
    {
        auto* log = qobject_cast<vondrel::NetworkActivityStore*>(store);
        log->record(host.toStdString(), "/v1/path", "POST",
            platform::fromRawValue<vondrel::NetworkCategory>(category.toStdString()).value(), std::string_view("body"), 4, status,
            "Nothing else.", {}, failure.toStdString());
    }
    // Posts `body` through the program's HTTP client to `host` over TLS (a
    // loopback stand-in answers 200), so the request hook sees a remote
    // request; returns the status, or -1 when the hook refused it.
    Q_INVOKABLE int postToRemoteHost(const QString& host, const QString& path, const QString& body)
    {
        auto& server = remoteHosts_[host.toStdString()];
        if (!server) {
            server = std::make_unique<platform::LoopbackServer>(
                platform::LoopbackServer::Options{platform::LoopbackServer::Security::tls, {host.toStdString()}});
            server->post(".*", [](const httplib::Request&, httplib::Response& response) { response.set_content("{}", "application/json"); });
        }
        platform::HttpRequest request{.method = "POST", .url = "https://" + host.toStdString() + path.toStdString(), .body = body.toStdString()};
        try {
            return platform::HttpClient::shared()->send(request).status;
        } catch (const platform::HttpError& error) {
            if (error.kind() != platform::HttpError::Kind::refused)
                throw;
            return -1;
        }
    }
    // A loopback server that answers every GET with a small PNG; its base
    // URL, http or (with `secure`) https.
    Q_INVOKABLE QString imageServer(bool secure)
    {
        auto& server = imageServers_[secure];
        if (!server) {
            server = std::make_unique<platform::LoopbackServer>(platform::LoopbackServer::Options{
                secure ? platform::LoopbackServer::Security::tls : platform::LoopbackServer::Security::plain, {}});
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            server->get(".*", [bytes = png.toStdString()](const httplib::Request&, httplib::Response& response) {
                response.set_content(bytes, "image/png");
            });
        }
        return QString::fromStdString(server->baseUrl());
    }
    Q_INVOKABLE int imageRequests(bool secure) const
    {
        const auto found = imageServers_.find(secure);
        return found == imageServers_.end() ? 0 : int(found->second->requestCount());
    }
    Q_INVOKABLE QUrl fileUrl(const QString& name) const
    {
        return QUrl::fromLocalFile(QString::fromStdString((root() / name.toStdString()).string()));
    }
    Q_INVOKABLE QString read(const QUrl& url) const
    {
        QFile file(url.toLocalFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    std::filesystem::path root() const { return std::filesystem::path(folder_.path().toStdString()); }
    QTemporaryDir folder_;
    int stores_ = 0;
    std::map<std::string, std::unique_ptr<platform::LoopbackServer>> remoteHosts_;
    std::map<bool, std::unique_ptr<platform::LoopbackServer>> imageServers_;
};

// The desktop's settings portal the System theme follows, under a bus name
// of this process alone (parallel test programs never see it).
class PortalTestSupport : public QObject {
    Q_OBJECT
public:
    static QString service() { return QStringLiteral("org.vondrel.test.Portal.p%1").arg(QCoreApplication::applicationPid()); }

    Q_INVOKABLE bool start(uint colorScheme)
    {
        portal_.reset();
        portal_ = std::make_unique<vondrel::testsupport::FakeSettingsPortal>(
            vondrel::testsupport::FakeSettingsPortal::Options{service(), colorScheme, true});
        return portal_->isRegistered();
    }
    Q_INVOKABLE void setColorScheme(uint value) { portal_->setColorScheme(value); }
    Q_INVOKABLE void stop() { portal_.reset(); }

private:
    std::unique_ptr<vondrel::testsupport::FakeSettingsPortal> portal_;
};

// Gives every test's engine a program of its own over a private settings
// file, key store and recordings folder.
class Setup : public QObject {
    Q_OBJECT
public:
    // Made before the application: dates and times read one fixed zone and
    // one locale on every machine (Qt and the date formatter both know it),
    // and the user's folders are this process's own.
    Setup()
    {
        qputenv("TZ", "Europe/Berlin");
        userFolders_ = std::make_unique<platform::testsupport::PrivateUserFolders>();
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // The modules' QML files, as the application's engine finds them.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // As the program's engine: QML reaches no server.
        vondrel::RefusingNetworkAccessFactory::installOn(*engine);
        folder_ = std::make_unique<QTemporaryDir>();
        const std::filesystem::path root = folder_->path().toStdString();
        vondrel::AppStateEnvironment environment;
        environment.settings = std::make_shared<vondrel::SettingsStore>(root / "settings.conf");
        environment.settings->setString("vondrel.recordingsStoragePath", (root / "Recordings").string());
        // The home cards' tests switch the key store (empty, failing, the Secret Service).
        keyCards_ = std::make_unique<vondrel::CardsTestSupport>();
        environment.keyStore = keyCards_->keyStore();
        environment.keyOptions.environment = [](const char*) { return std::optional<std::string>(); };
        environment.keyOptions.supportFolder = root / "support";
        environment.accountFullName = [] { return std::string("Dana Scully"); };
        clocks_ = std::make_unique<vondrel::WallClockTestSupport>();
        environment.clock = clocks_->clock();
        // Never the user's own calendars folder.
        calendarFiles_ = std::make_unique<vondrel::CalendarFilesTestSupport>(environment.settings, root / "Calendars", clocks_->clock());
        environment.retrievalFolder = root / "support";
        environment.networkLogFile = root / "support" / "NetworkActivityLog.store";
        environment.makeSystemColorScheme = [] { return std::make_unique<vondrel::SystemColorScheme>(PortalTestSupport::service()); };
        const auto settings = environment.settings;
        // Recordings run on the test sound server's sine microphone, with a
        // recogniser that answers one line and no speaker models to fetch.
        if (const char* server = std::getenv("VONDREL_TEST_SOUND_SERVER"); server && *server)
            environment.soundServer.server = server;
        const auto whisper = std::make_shared<vondrel::test::TranscribingWhisper>();
        whisper->segments = {{0, 1, "We agreed on the budget.", 0.9}};
        environment.makeTranscriptionEngine = [whisper] { return whisper; };
        environment.makeStreamingDiarizer = [] { return std::make_shared<vondrel::test::FakeStreamingDiarizer>(); };
        environment.liveTemporaryFolder = root / "live";
        std::filesystem::create_directories(root / "live");
        // The library cards' tests hold title suggestions in this local model.
        cards_ = std::make_unique<vondrel::RecordingCardTestSupport>();
        environment.makeLocalInferenceServer = [server = cards_->localServer()] { return server; };
        headers_ = std::make_unique<vondrel::HeaderTestSupport>();
        environment.fileRevealer = headers_->fileRevealer();
        environment.savePanel = headers_->savePanel();
        // The home screen's tests hold a library load on its worker thread
        // and answer the import chooser.
        homes_ = std::make_unique<vondrel::HomeTestSupport>();
        environment.libraryFileRead = homes_->libraryFileRead();
        environment.openPanel = homes_->openPanel();
        // The transcript panel's tests play through the real player or a
        // fake; the support outlives the program that calls it.
        auto panels = std::make_unique<vondrel::PanelTestSupport>();
        environment.makeAudioPlayer = panels->playerFactory();
        // The chat's tests index meetings as the program does, with the
        // bag-of-words embedder; no test opens a link on the desktop.
        chats_ = std::make_unique<vondrel::ChatTestSupport>(root / "chat");
        environment.retrievalIndexing = true;
        environment.makeEmbeddingService = chats_->embeddingServiceFactory();
        environment.urlOpener = chats_->urlOpener();
        // The model hub's tests: the real manager on a computer of 16 GB.
        modelHubs_ = std::make_unique<vondrel::ModelHubTestSupport>();
        environment.makeLocalModelManager = [reader = modelHubs_->hardwareReader()] {
            vondrel::LocalModelManager::Options options;
            options.detectHardware = reader;
            options.freeDiskBytes = [](const std::filesystem::path&) { return std::optional<uint64_t>(uint64_t(200) << 30); };
            return std::make_shared<vondrel::LocalModelManager>(std::move(options));
        };
        program_ = std::make_unique<vondrel::VondrelMacApp>(std::move(environment));
        modelHubs_->attach(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("frames"), new vondrel::testsupport::FrameWaiter(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("modelHubs"), modelHubs_.get());
        panels_ = std::move(panels);
        panels_->attach(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("panels"), panels_.get());
        homes_->attach(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("homes"), homes_.get());
        program_->appState().processing().setZerrantDiarizerFailed(true);
        engine->rootContext()->setContextProperty(QStringLiteral("headers"), headers_.get());
        chats_->attach(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("chats"), chats_.get());
        program_->exposeTo(*engine);
        soundServer_ = std::make_unique<vondrel::RecordingTestSupport>();
        engine->rootContext()->setContextProperty(QStringLiteral("soundServer"), soundServer_.get());
        networkLogs_ = std::make_unique<NetworkLogTestSupport>();
        engine->rootContext()->setContextProperty(QStringLiteral("networkLogs"), networkLogs_.get());
        popups_ = std::make_unique<PopupTestSupport>();
        engine->rootContext()->setContextProperty(QStringLiteral("popups"), popups_.get());
        batches_ = std::make_unique<vondrel::BatchTestSupport>(program_->appState().processing());
        engine->rootContext()->setContextProperty(QStringLiteral("batches"), batches_.get());
        portals_ = std::make_unique<PortalTestSupport>();
        engine->rootContext()->setContextProperty(QStringLiteral("portals"), portals_.get());
        trays_ = std::make_unique<TrayTestSupport>();
        engine->rootContext()->setContextProperty(QStringLiteral("trays"), trays_.get());
        windowStates_ = std::make_unique<vondrel::WindowStateTestSupport>(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("windowStates"), windowStates_.get());
        layouts_ = std::make_unique<vondrel::LayoutTestSupport>(program_->appState(), settings);
        engine->rootContext()->setContextProperty(QStringLiteral("layouts"), layouts_.get());
        recorders_ = std::make_unique<vondrel::RecorderTestSupport>(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("recorders"), recorders_.get());
        recordings_ = std::make_unique<vondrel::RecordingsTestSupport>(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("recordings"), recordings_.get());
        // The live recording view's turns of several speakers and its insights.
        liveViews_ = std::make_unique<vondrel::LiveViewTestSupport>(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("liveViews"), liveViews_.get());
        engine->rootContext()->setContextProperty(QStringLiteral("clocks"), clocks_.get());
        engine->rootContext()->setContextProperty(QStringLiteral("calendarFiles"), calendarFiles_.get());
        // The upcoming meetings' calendars and brief provider.
        upcoming_ = std::make_unique<vondrel::UpcomingTestSupport>(program_->appState(), settings, root / "Calendars");
        engine->rootContext()->setContextProperty(QStringLiteral("upcoming"), upcoming_.get());
        cards_->attach(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("cards"), cards_.get());
        // The API-key and calendar cards' key store and keyring.
        keyCards_->attach(program_->appState(), settings, clocks_->clock());
        engine->rootContext()->setContextProperty(QStringLiteral("keyCards"), keyCards_.get());
        // The meeting page's notes made by a loopback stand-in for the cloud.
        cloudNotes_ = std::make_unique<vondrel::CloudNotesTestSupport>(program_->appState());
        whisper->beforeTranscribing = cloudNotes_->transcriptionGate(root / "live");
        engine->rootContext()->setContextProperty(QStringLiteral("cloudNotes"), cloudNotes_.get());
        // The meeting page's turns, names, notes and status lines.
        pages_ = std::make_unique<vondrel::PageTestSupport>(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("pages"), pages_.get());
        // The chat views' conversations and answer flag.
        chatViews_ = std::make_unique<vondrel::ChatViewTestSupport>(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("chatViews"), chatViews_.get());
        // The notes section's stored notes and flags.
        notesSupport_ = std::make_unique<vondrel::NotesTestSupport>(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("notesSupport"), notesSupport_.get());
        // The sidebar's library of three meetings and its downloads.
        sidebars_ = std::make_unique<vondrel::SidebarTestSupport>(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("sidebars"), sidebars_.get());
        // The recipe sheets' clipboard and library file.
        recipeSheets_ = std::make_unique<vondrel::RecipesTestSupport>(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("recipeSheets"), recipeSheets_.get());
        // The MCP and learned-speakers sheets' script, speakers and library file.
        sheets_ = std::make_unique<vondrel::SheetsTestSupport>(program_->appState(), settings, root, clocks_->clock());
        engine->rootContext()->setContextProperty(QStringLiteral("sheetSupport"), sheets_.get());
        // The settings window's diarizer flags and scratch folders.
        settingsSupport_ = std::make_unique<vondrel::SettingsTestSupport>(program_->appState());
        engine->rootContext()->setContextProperty(QStringLiteral("settingsSupport"), settingsSupport_.get());
        gallery_ = std::make_unique<GallerySupport>(QStringLiteral(VONDREL_GALLERY_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("gallery"), gallery_.get());
        // Views that save their own grabs write them here.
        engine->rootContext()->setContextProperty(QStringLiteral("galleryFolder"), QStringLiteral(VONDREL_GALLERY_DIR));
    }
    void cleanupTestCase()
    {
        batches_.reset();
        settingsSupport_.reset();
        sidebars_.reset();
        recipeSheets_.reset();
        sheets_.reset();
        cloudNotes_.reset();
        chats_.reset();
        pages_.reset();
        chatViews_.reset();
        notesSupport_.reset();
        windowStates_.reset();
        layouts_.reset();
        recorders_.reset();
        recordings_.reset();
        liveViews_.reset();
        upcoming_.reset();
        // Lets held title suggestions answer before the program waits for them.
        cards_.reset();
        keyCards_.reset();
        homes_.reset();
        program_.reset();
        modelHubs_.reset();
        panels_.reset();
        soundServer_.reset();
        headers_.reset();
        networkLogs_.reset();
        popups_.reset();
        trays_.reset();
        gallery_.reset();
        portals_.reset();
        calendarFiles_.reset();
        clocks_.reset();
    }

private:
    // Goes last, after the program that writes into them.
    std::unique_ptr<platform::testsupport::PrivateUserFolders> userFolders_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<vondrel::WallClockTestSupport> clocks_;
    std::unique_ptr<vondrel::CalendarFilesTestSupport> calendarFiles_;
    std::unique_ptr<vondrel::HomeTestSupport> homes_;
    std::unique_ptr<vondrel::ModelHubTestSupport> modelHubs_;
    std::unique_ptr<vondrel::VondrelMacApp> program_;
    std::unique_ptr<NetworkLogTestSupport> networkLogs_;
    std::unique_ptr<PopupTestSupport> popups_;
    std::unique_ptr<TrayTestSupport> trays_;
    std::unique_ptr<vondrel::BatchTestSupport> batches_;
    std::unique_ptr<vondrel::WindowStateTestSupport> windowStates_;
    std::unique_ptr<vondrel::PageTestSupport> pages_;
    std::unique_ptr<vondrel::ChatViewTestSupport> chatViews_;
    std::unique_ptr<vondrel::LayoutTestSupport> layouts_;
    std::unique_ptr<vondrel::RecordingTestSupport> soundServer_;
    std::unique_ptr<vondrel::HeaderTestSupport> headers_;
    std::unique_ptr<vondrel::RecorderTestSupport> recorders_;
    std::unique_ptr<vondrel::RecordingsTestSupport> recordings_;
    std::unique_ptr<vondrel::LiveViewTestSupport> liveViews_;
    std::unique_ptr<vondrel::UpcomingTestSupport> upcoming_;
    std::unique_ptr<vondrel::CardsTestSupport> keyCards_;
    std::unique_ptr<GallerySupport> gallery_;
    std::unique_ptr<vondrel::RecordingCardTestSupport> cards_;
    std::unique_ptr<PortalTestSupport> portals_;
    std::unique_ptr<vondrel::CloudNotesTestSupport> cloudNotes_;
    std::unique_ptr<vondrel::ChatTestSupport> chats_;
    std::unique_ptr<vondrel::NotesTestSupport> notesSupport_;
    std::unique_ptr<vondrel::PanelTestSupport> panels_;
    std::unique_ptr<vondrel::SidebarTestSupport> sidebars_;
    std::unique_ptr<vondrel::SettingsTestSupport> settingsSupport_;
    std::unique_ptr<vondrel::RecipesTestSupport> recipeSheets_;
    std::unique_ptr<vondrel::SheetsTestSupport> sheets_;
};

QUICK_TEST_MAIN_WITH_SETUP(vondrel_app_qml, Setup)

#include "QuickTestMain.moc"
