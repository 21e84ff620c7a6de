/*
 * Runs a llama-server child process on the loopback address and sends chat requests to it. start()
 * ends the previous server, clears up after earlier runs, writes a key file, launches the binary
 * and polls its health until the state becomes running; generate() then posts prompts with the
 * same port and key. State lives in Shared, behind its mutex, because the exit handler changes it
 * too. A second mutex, operations_, keeps start() and stopServer() from overlapping, and launch
 * numbers let the handler tell a crash from a wanted end.
 */
#include "VondrelMac/LocalModels/LocalInferenceServer.h"

#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Crypto/RandomToken.h"
#include "Platform/Files/Folders.h"
#include "Platform/Log/Logger.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Process/ChildProcess.h"
#include "VondrelCore/AI/AIText.h"
#include "VondrelCore/Support/LogSubsystem.h"
#include "VondrelMac/LocalModels/MacHardwareInfo.h"
#include "VondrelMac/LocalModels/ServerBinaryInstaller.h"
#include "VondrelMac/LocalModels/ServerError.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vondrel {

namespace fs = std::filesystem;
using platform::ChildProcess;

namespace {

constexpr auto kHealthPollInterval = std::chrono::milliseconds(500);
constexpr auto kHealthRequestTimeout = std::chrono::seconds(5);
constexpr auto kChatTimeout = std::chrono::seconds(300);
constexpr size_t kErrorBodyCharacters = 200;

const platform::Logger& inferenceServerLogger()
{
    static const platform::Logger value(logSubsystem, "LocalInferenceServer");
    return value;
}

bool isExecutableFile(const fs::path& path)
{
    // The error_code overload turns a path that cannot be examined into false instead of an
    // exception. The regular-file test matters because a directory can pass the X_OK check as
    // well.
    std::error_code ec;
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::string loopbackURL(int port, const char* path) { return "http://127.0.0.1:" + std::to_string(port) + path; }

std::string exitText(const platform::ProcessTermination& termination)
{
    return "Server exited with code " + std::to_string(termination.status);
}

// A health answer that says the model is still loading; anything else with
// status 200 counts as ready.
bool isLoadingModel(const std::string& body)
{
    try {
        const platform::Json json = platform::parseJson(body);
        return json.is_object() && json.contains("status") && json["status"] == "loading model";
    } catch (const platform::JsonError&) {
        // A body that is not JSON counts as not loading, so a status 200 with plain text ends the
        // wait in waitForHealth.
        return false;
    }
}

// The content of the first choice's message, when the reply has one.
std::optional<std::string> replyText(const std::string& body)
{
    try {
        const platform::Json json = platform::parseJson(body);
        // Each level is checked for presence and type before it is indexed. A reply of another
        // shape gives no value, which generate() reports as "Invalid response format".
        if (!json.is_object() || !json.contains("choices") || !json["choices"].is_array() || json["choices"].empty())
            return std::nullopt;
        const platform::Json& choice = json["choices"][0];
        if (!choice.is_object() || !choice.contains("message") || !choice["message"].is_object())
            return std::nullopt;
        const platform::Json& message = choice["message"];
        if (!message.contains("content") || !message["content"].is_string())
            return std::nullopt;
        return message["content"].get<std::string>();
    } catch (const platform::JsonError&) {
        return std::nullopt;
    }
}

constexpr std::string_view kRunFilePrefix = "llama-server-";
constexpr auto kAbandonedPollInterval = std::chrono::milliseconds(20);

// Numbers the servers created in this process, so that two of them do not share run files. It is
// atomic because they may be created on different threads.
std::atomic<uint64_t> nextSerial{0};

// A process as /proc shows it: its state letter and start time in clock
// ticks after boot; none when there is no such process.
struct ProcessStart {
    char state = 0;
    uint64_t ticks = 0;
};

std::optional<ProcessStart> processStart(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    // The command name in parentheses may hold anything; the fields after
    // it start with the state (field 3); the start time is field 22.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    ProcessStart start;
    fields >> start.state;
    std::string skipped;
    // With the state (field 3) read, this skips fields 4 to 21, which are 18 words, so the next
    // read lands on field 22.
    for (int field = 4; field < 22 && fields; ++field)
        fields >> skipped;
    fields >> start.ticks;
    // A line that is too short or has no number there counts as no process, and stillRuns then
    // answers false.
    if (!fields)
        return std::nullopt;
    return start;
}

// The recorded process still runs (a zombie has ended).
bool stillRuns(int pid, uint64_t ticks)
{
    const auto start = processStart(pid);
    // The system reuses process numbers, so a matching pid alone could be a stranger. The start
    // time must match as well before endAbandonedServers may send a signal.
    return start && start->ticks == ticks && start->state != 'Z' && start->state != 'X';
}

// Signal 0 delivers nothing and only tests whether the pid exists. EPERM means that it does exist
// but belongs to another user.
bool processExists(int pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Written with no moment in which others may read it.
void writePrivateFile(const fs::path& path, const std::string& text)
{
    std::error_code ignored;
    // A leftover of the same name has to go first, because O_EXCL below refuses to open a path
    // that already exists.
    fs::remove(path, ignored);
    // O_EXCL guarantees a newly created file with mode 0600 from its first moment, and O_CLOEXEC
    // keeps the descriptor out of programs launched meanwhile.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw ServerError(ServerError::Kind::inferenceError, "Could not write " + path.string() + ": " + std::strerror(errno));
    size_t written = 0;
    // The umask can take bits away from the mode given to open; fchmod sets exactly 0600.
    bool failed = ::fchmod(fd, 0600) != 0;
    while (!failed && written < text.size()) {
        // A write may take only part of the text, so the loop goes on from the count written so
        // far. An interrupted call is repeated and does not count as a failure.
        const ssize_t result = ::write(fd, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        failed = result <= 0;
        if (!failed)
            written += static_cast<size_t>(result);
    }
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (failed) {
        // A half-written key or pid file is removed, so no later reader takes it for a complete
        // one.
        fs::remove(path, ignored);
        throw ServerError(ServerError::Kind::inferenceError, "Could not write " + path.string() + ": " + std::strerror(error));
    }
}

} // namespace

// What the process's exit handler may touch after this object is gone.
struct LocalInferenceServer::Shared {
    // Guards the fields below. start() and stopLocked() release it before they call stop() on the
    // process, since the exit handler needs the same mutex to finish.
    mutable std::mutex mutex;
    ServerState state = ServerState::stopped();
    bool serverBinaryAvailable = false;
    // Set once a launch is found running; emptied by the exit handler, by stopLocked() and by a
    // start that fails its health check.
    std::shared_ptr<ChildProcess> process;
    // The latest launch, and the latest one ended on purpose (whose end is
    // not reported as an exit).
    uint64_t launch = 0;
    // If launch 3 is stopped on purpose, this becomes 3 and the handler of launch 3 stays silent.
    // The next start is launch 4, so its unexpected end is reported again. The first launch is
    // number 1, so the initial 0 matches none.
    uint64_t releasedLaunch = 0;
    std::optional<fs::path> modelFilePath;
    std::optional<std::string> currentModelID;
    int port = 0;
    std::string apiKey;
};

LocalInferenceServer::LocalInferenceServer()
    : LocalInferenceServer(Options{})
{
}

LocalInferenceServer::LocalInferenceServer(Options options)
    : options_(std::move(options))
    , shared_(std::make_shared<Shared>())
{
    // Options left unset get their defaults here, so later code uses the clock, port chooser and
    // HTTP client without checking them. The setting callback has no default and is tested at each
    // use.
    if (!options_.clock)
        options_.clock = platform::Clock::system();
    if (!options_.choosePort)
        options_.choosePort = &LocalInferenceServer::freeLoopbackPort;
    if (options_.machine.empty())
        options_.machine = MacHardwareInfo::machine();
    if (!options_.http)
        options_.http = platform::HttpClient::shared();
    if (options_.runFolder.empty())
        options_.runFolder = platform::vondrelSupportDirectory() / "run";
    serial_ = nextSerial++;
    std::error_code ec;
    // Tests only that the file exists in the bin folder; serverBinaryURL() also tries the fallback
    // locations and demands an executable file.
    shared_->serverBinaryAvailable = fs::exists(binDirectory() / "llama-server", ec);
}

LocalInferenceServer::~LocalInferenceServer()
{
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->process)
            shared_->process->terminate();
    }
    // The server has read its key; the pid file stays for a server that
    // outlives the terminate.
    std::error_code ignored;
    fs::remove(runFile(".key"), ignored);
}

fs::path LocalInferenceServer::runFile(const char* extension) const
{
    // The name carries the pid of this program, not of the server: program 4321 with serial 0 gets
    // "llama-server-4321-0.pid". endAbandonedServers() reads the 4321 back to learn whether the
    // owner is still alive.
    return options_.runFolder
        / (std::string(kRunFilePrefix) + std::to_string(::getpid()) + "-" + std::to_string(serial_) + extension);
}

void LocalInferenceServer::removeRunFiles() const
{
    std::error_code ignored;
    fs::remove(runFile(".key"), ignored);
    fs::remove(runFile(".pid"), ignored);
}

void LocalInferenceServer::endAbandonedServers(const fs::path& runFolder, std::chrono::milliseconds grace)
{
    std::error_code ec;
    // A folder that does not exist or cannot be read sets ec, and the loop ends without an
    // exception. There is then nothing to clear up.
    for (fs::directory_iterator it(runFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path file = it->path();
        const std::string name = file.filename().string();
        if (file.extension() != ".pid" || !name.starts_with(kRunFilePrefix))
            continue;
        // The program that wrote it: while it runs, the server is its own.
        const int owner = std::atoi(name.c_str() + kRunFilePrefix.size());
        // Conversion stops at the dash after the pid, and a name without a number gives 0, which
        // is skipped. Files of this process are left alone too, as they may belong to another live
        // server object.
        if (owner <= 0 || owner == ::getpid() || processExists(owner))
            continue;
        // An unreadable or empty pid file leaves pid at 0. No signal is sent then, and the stale
        // files are simply removed.
        int pid = 0;
        uint64_t ticks = 0;
        std::ifstream(file) >> pid >> ticks;
        if (pid > 0 && stillRuns(pid, ticks)) {
            inferenceServerLogger().notice("Vondrel: ending llama-server ", pid, " left running by an earlier run");
            ::kill(pid, SIGTERM);
            // The first round waits for the SIGTERM above and sends SIGKILL if the process is
            // still there; the second only waits for that to take effect. With a grace of 2
            // seconds, one stubborn server costs about 4 seconds at most.
            for (int signal : {SIGKILL, 0}) {
                const auto deadline = std::chrono::steady_clock::now() + grace;
                while (stillRuns(pid, ticks) && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(kAbandonedPollInterval);
                if (signal == 0 || !stillRuns(pid, ticks))
                    break;
                ::kill(pid, signal);
            }
        }
        std::error_code ignored;
        fs::remove(file, ignored);
        // The key file shares the base name of the pid file, so swapping the extension finds it.
        fs::remove(fs::path(file).replace_extension(".key"), ignored);
    }
}

ServerState LocalInferenceServer::state() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->state;
}

void LocalInferenceServer::setState(ServerState state)
{
    std::lock_guard lock(shared_->mutex);
    shared_->state = std::move(state);
}

bool LocalInferenceServer::serverBinaryAvailable() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->serverBinaryAvailable;
}

void LocalInferenceServer::setServerBinaryAvailable(bool value)
{
    std::lock_guard lock(shared_->mutex);
    shared_->serverBinaryAvailable = value;
}

int LocalInferenceServer::port() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->port;
}

std::optional<fs::path> LocalInferenceServer::modelFilePath() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->modelFilePath;
}

std::optional<std::string> LocalInferenceServer::currentModelID() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->currentModelID;
}

fs::path LocalInferenceServer::binDirectory()
{
    return platform::vondrelSupportDirectory() / "bin";
}

std::optional<fs::path> LocalInferenceServer::serverBinaryURL() const
{
    // The order decides: the copy in Vondrel's own bin folder wins over a fallback, and a
    // candidate that is not executable is passed over.
    for (const fs::path& candidate : serverBinaryLocations())
        if (isExecutableFile(candidate))
            return candidate;
    return std::nullopt;
}

std::vector<fs::path> LocalInferenceServer::serverBinaryLocations() const
{
    std::vector<fs::path> locations{binDirectory() / "llama-server"};
    locations.insert(locations.end(), options_.fallbackExecutables.begin(), options_.fallbackExecutables.end());
    return locations;
}

std::string LocalInferenceServer::serverDigestKey() const
{
    return ServerBinaryInstaller::digestKey(ServerBinaryInstaller::processorName(options_.machine));
}

bool LocalInferenceServer::hasServerDigest() const
{
    const auto digest = options_.setting ? options_.setting(serverDigestKey()) : std::nullopt;
    // An empty setting counts as no digest, the same as one that is absent.
    return digest && !digest->empty();
}

std::string LocalInferenceServer::missingEngineText() const
{
    const auto locations = serverBinaryLocations();
    std::string where;
    // Joins the locations as a phrase: one gives "A", two give "A or B", three give "A, B or C".
    for (size_t i = 0; i < locations.size(); ++i)
        where += (i == 0 ? "" : i + 1 == locations.size() ? " or " : ", ") + locations[i].string();
    return "The local inference engine, llama-server, is not installed: Vondrel looks for it at " + where
        + ". To let Vondrel install it, set " + serverDigestKey()
        + " in ~/.config/Vondrel/Vondrel.conf to the SHA-256 digest of its release archive (see the README).";
}

// Leaves two processors free but does not go below four threads: 12 processors give 10 threads,
// while 5 or 2 give 4.
int LocalInferenceServer::threadCount(int processors) { return std::max(processors - 2, 4); }

int LocalInferenceServer::availableProcessors() { return platform::availableProcessors(); }

int LocalInferenceServer::freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // The zeroed structure leaves the port at 0, which asks the kernel to pick a free one.
    // getsockname then reads the choice back, and ntohs turns it into host byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // The socket is closed by now, which frees the port for llama-server to bind. The result is 0
    // when any of the calls failed.
    return port;
}

std::vector<std::string> LocalInferenceServer::arguments(
    const fs::path& model, int port, int contextSize, int gpuLayers, int threads, const fs::path& apiKeyFile)
{
    // The key is passed as the path of a file because command-line arguments show up in process
    // listings.
    return {"--model", model.string(), "--port", std::to_string(port), "--host", "127.0.0.1", "--ctx-size",
        std::to_string(contextSize), "--n-gpu-layers", std::to_string(gpuLayers), "--threads", std::to_string(threads),
        "--cont-batching", "--log-disable", "--api-key-file", apiKeyFile.string()};
}

void LocalInferenceServer::downloadServerBinary()
{
    const auto setting = [this](std::string_view key) { return options_.setting ? options_.setting(key) : std::nullopt; };
    const std::string processor = ServerBinaryInstaller::processorName(options_.machine);
    // Checked before the installer is called, so without a digest nothing is fetched and the user
    // reads how to set one.
    if (!hasServerDigest())
        throw ServerError(ServerError::Kind::noDigest, missingEngineText());
    ServerBinaryInstaller::install({binDirectory(),
        setting(ServerBinaryInstaller::releaseURLKey).value_or(std::string(ServerBinaryInstaller::defaultReleaseURL)), processor,
        setting(ServerBinaryInstaller::digestKey(processor)), options_.http});
    // Reached only when install() returned normally; an exception leaves the flag as it was.
    setServerBinaryAvailable(true);
}

void LocalInferenceServer::start(const std::string& modelID, const fs::path& modelURL, int contextSize, int gpuLayers)
{
    // Held for the whole start, including the health wait, so a stopServer() call from another
    // thread waits until this start has succeeded or failed. state() and generate() do not take
    // this lock.
    std::lock_guard operation(operations_);
    // The previous server ends before the new one launches, so this object does not have two
    // models in memory at once. stopLocked() also removes the old run files, whose names the new
    // launch reuses.
    stopLocked();
    endAbandonedServers(options_.runFolder, options_.stopGracePeriod);
    const auto binary = serverBinaryURL();
    if (!binary)
        throw ServerError(ServerError::Kind::noBinary, missingEngineText());

    const int port = options_.choosePort();
    const std::string key = platform::randomToken(32);
    uint64_t launch = 0;
    {
        std::lock_guard lock(shared_->mutex);
        // Port, key and launch number change together under the lock, before the process exists,
        // so the exit handler already finds its own number even if the server ends at once.
        shared_->state = ServerState::starting();
        shared_->modelFilePath = modelURL;
        shared_->currentModelID = modelID;
        shared_->port = port;
        shared_->apiKey = key;
        launch = ++shared_->launch;
    }

    // An end of this launch that nobody asked for shows in the state.
    const auto onExit = [weak = std::weak_ptr<Shared>(shared_), launch](const platform::ProcessTermination& termination) {
        // The handler holds a weak reference, so an exit that comes after this object is gone
        // finds nothing to update.
        const auto shared = weak.lock();
        if (!shared)
            return;
        std::lock_guard lock(shared->mutex);
        // Ignores an exit that belongs to an older launch or to one that was released on purpose;
        // either would overwrite a newer state with an error.
        if (shared->launch != launch || shared->releasedLaunch == launch)
            return;
        shared->state = ServerState::error(exitText(termination));
        shared->process.reset();
    };
    std::shared_ptr<ChildProcess> process;
    const fs::path keyFile = runFile(".key");
    try {
        // Errors from these two calls are ignored because a folder that cannot be used shows
        // itself in writePrivateFile, which throws.
        std::error_code ec;
        fs::create_directories(options_.runFolder, ec);
        fs::permissions(options_.runFolder, fs::perms::owner_all, ec);
        // Must come before the launch, since the server gets only the path and reads the key from
        // there.
        writePrivateFile(keyFile, key + "\n");
        // Killed with this program, however it ends: left running, it would
        // hold its model in memory for nobody.
        process = ChildProcess::launch({*binary,
            arguments(modelURL, port, contextSize, gpuLayers, threadCount(availableProcessors()), keyFile), onExit, SIGKILL});
        // Found by the next start should this program end without stopping it.
        if (const auto started = processStart(process->pid()))
            writePrivateFile(runFile(".pid"), std::to_string(process->pid()) + " " + std::to_string(started->ticks) + "\n");
    } catch (const std::exception& error) {
        // The process exists here if the launch worked but writing the pid file failed. It is
        // stopped, as it has not been stored in Shared, where stopServer() would find it.
        if (process)
            process->stop(options_.stopGracePeriod);
        removeRunFiles();
        setState(ServerState::error(error.what()));
        throw;
    }
    {
        std::lock_guard lock(shared_->mutex);
        // Checked under the lock that the exit handler also takes. A process that ended earlier is
        // not stored, and one that ends right after is cleared by the handler once the lock is
        // free.
        if (process->isRunning())
            shared_->process = process;
    }

    try {
        waitForHealth(process, port);
        // The process can end between the health answer and this point, and the handler then
        // empties shared_->process. The comparison catches that, so an ended server is not marked
        // running. Unwinding releases this lock before the catch block takes it again.
        std::lock_guard lock(shared_->mutex);
        if (shared_->process != process) {
            const auto ended = process->termination().value_or(platform::ProcessTermination{});
            throw ServerError(ServerError::Kind::inferenceError, exitText(ended));
        }
        shared_->state = ServerState::running(modelID);
    } catch (...) {
        // Released before it is stopped, so that its end is not reported as an exit.
        {
            std::lock_guard lock(shared_->mutex);
            shared_->releasedLaunch = launch;
            if (shared_->process == process)
                shared_->process.reset();
        }
        // Called without the mutex, because the exit handler may be waiting for it.
        process->stop(options_.stopGracePeriod);
        removeRunFiles();
        try {
            // Rethrown here so that one cleanup serves all failures and the inner handlers can
            // then tell them apart by type.
            throw;
        } catch (const platform::CancellationError&) {
            // A cancelled start is no error: the state returns to stopped and the model is
            // forgotten. Other failures keep the model path and ID next to the error text.
            std::lock_guard lock(shared_->mutex);
            shared_->state = ServerState::stopped();
            shared_->modelFilePath.reset();
            shared_->currentModelID.reset();
            throw;
        } catch (const std::exception& error) {
            inferenceServerLogger().error("Vondrel: llama-server did not start: ", error.what());
            setState(ServerState::error(error.what()));
            throw;
        }
    }
}

void LocalInferenceServer::waitForHealth(const std::shared_ptr<ChildProcess>& process, int port)
{
    platform::Clock& clock = *options_.clock;
    // The deadline is tested only between rounds. A round takes up to 500 ms of sleep plus 5
    // seconds of request, so the wait can run about 5.5 seconds over.
    const auto deadline = clock.now() + healthTimeout;
    platform::HttpRequest request = platform::HttpRequest::get(loopbackURL(port, "/health"));
    request.timeout = kHealthRequestTimeout;
    request.totalTimeout = kHealthRequestTimeout;
    while (clock.now() < deadline) {
        // Throws CancellationError when the task is cancelled.
        clock.sleepFor(kHealthPollInterval);
        std::optional<platform::HttpResponse> response;
        try {
            // An HttpError is expected while the server is not listening yet. It leaves response
            // empty, and the loop goes on unless the process has ended.
            response = options_.http->send(request);
        } catch (const platform::HttpError&) {
        }
        if (response && response->status == 200) {
            if (isLoadingModel(response->body))
                continue;
            // A ready answer proves only that something listens on the port. It counts as ours
            // only while our own process is still stored and running.
            std::lock_guard lock(shared_->mutex);
            if (shared_->process == process && process->isRunning())
                return;
            throw ServerError(ServerError::Kind::inferenceError,
                "Health endpoint responded but our server process is not running — a different process may be on port "
                    + std::to_string(port) + ".");
        }
        // Nothing answers for a process that has ended: no use waiting on.
        if (const auto ended = process->termination())
            throw ServerError(ServerError::Kind::inferenceError, exitText(*ended));
    }
    throw ServerError(ServerError::Kind::startupTimeout);
}

void LocalInferenceServer::stopServer()
{
    std::lock_guard operation(operations_);
    stopLocked();
}

void LocalInferenceServer::stopLocked()
{
    // The caller must hold operations_. It is not locked here because start() calls this while
    // holding it, and a std::mutex cannot be locked twice by one thread.
    std::shared_ptr<ChildProcess> process;
    {
        std::lock_guard lock(shared_->mutex);
        // Marked before the process is stopped, so the handler sees a wanted end and reports no
        // error.
        shared_->releasedLaunch = shared_->launch;
        process = std::move(shared_->process);
        shared_->process.reset();
    }
    // Runs on the local pointer with the mutex released. Without a process the function still
    // clears the files and resets the state, so stopping twice does no harm.
    if (process)
        process->stop(options_.stopGracePeriod);
    removeRunFiles();
    std::lock_guard lock(shared_->mutex);
    shared_->modelFilePath.reset();
    shared_->currentModelID.reset();
    shared_->state = ServerState::stopped();
}

std::string LocalInferenceServer::generate(const std::string& system, const std::string& prompt, int maxTokens)
{
    int port = 0;
    std::string key;
    {
        // Port and key are copied under the lock and the request is sent after its release; a
        // reply may take up to 300 seconds, and state() must not wait that long.
        std::lock_guard lock(shared_->mutex);
        if (shared_->state.kind != ServerState::Kind::running)
            throw ServerError(ServerError::Kind::notRunning);
        // The state can still say running although the process has ended, so both are checked. The
        // state is corrected to an error before the throw, and later calls fail at the first test.
        if (!shared_->process || !shared_->process->isRunning()) {
            shared_->state = ServerState::error(
                "Server process is no longer running — a different process may be on port " + std::to_string(shared_->port) + ".");
            throw ServerError(ServerError::Kind::notRunning);
        }
        port = shared_->port;
        key = shared_->apiKey;
    }

    const platform::Json body = {
        {"messages", platform::Json::array({{{"role", "system"}, {"content", system}}, {{"role", "user"}, {"content", prompt}}})},
        {"max_tokens", maxTokens},
        {"temperature", 0.3},
        {"stream", false},
    };
    platform::HttpRequest request = platform::HttpRequest::postJson(loopbackURL(port, "/v1/chat/completions"), body);
    request.timeout = kChatTimeout;
    request.headers.set("Authorization", "Bearer " + key);
    const platform::HttpResponse response = options_.http->send(request);
    if (!response.isSuccess()) {
        // Cuts the body to 200 characters, not bytes, so no character is split. A body that is not
        // valid UTF-8 leaves the text empty after "HTTP 500: ".
        const std::string text
            = aitext::isValidUtf8(response.body) ? aitext::characterPrefix(response.body, kErrorBodyCharacters) : "";
        throw ServerError(ServerError::Kind::inferenceError, "HTTP " + std::to_string(response.status) + ": " + text);
    }
    if (auto text = replyText(response.body))
        return *text;
    throw ServerError(ServerError::Kind::inferenceError, "Invalid response format");
}

} // namespace vondrel
