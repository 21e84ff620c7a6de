#include "Platform/Process/ChildProcess.h"

#include "Platform/Process/ProcessError.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

struct ChildProcess::State {
    pid_t pid = -1;
    ExitHandler onExit;
    mutable std::mutex mutex;
    mutable std::condition_variable ended;
    std::optional<ProcessTermination> termination;
};

namespace {

// The spawn settings, released on every way out.
struct SpawnSettings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    SpawnSettings()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

} // namespace

std::shared_ptr<ChildProcess> ChildProcess::launch(Options options)
{
    SpawnSettings settings;
    posix_spawn_file_actions_addopen(&settings.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&settings.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&settings.actions, STDERR_FILENO + 1);
    // The child starts with no blocked signals and default handlers, whatever
    // this process's threads have set up.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&settings.attributes, &none);
    posix_spawnattr_setsigdefault(&settings.attributes, &all);
    posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string program = options.executable.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : options.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, program.c_str(), &settings.actions, &settings.attributes, argv.data(), environ);
    if (result != 0)
        throw ProcessError(options.executable, result);

    auto state = std::make_shared<State>();
    state->pid = pid;
    std::thread([state, onExit = std::move(options.onExit)] { awaitEnd(state, onExit); }).detach();
    return std::shared_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

void ChildProcess::awaitEnd(const std::shared_ptr<State>& state, const ExitHandler& onExit)
{
    siginfo_t info{};
    int result;
    do {
        result = ::waitid(P_PID, state->pid, &info, WEXITED | WNOWAIT);
    } while (result != 0 && errno == EINTR);

    ProcessTermination termination;
    if (result == 0 && info.si_code == CLD_EXITED) {
        termination = {ProcessTermination::Reason::exit, info.si_status};
    } else if (result == 0) {
        termination = {ProcessTermination::Reason::uncaughtSignal, info.si_status};
    } else {
        // Reaped by someone else: the end is certain, its status is not.
        termination = {ProcessTermination::Reason::exit, -1};
    }
    {
        std::lock_guard lock(state->mutex);
        if (result == 0)
            ::waitpid(state->pid, nullptr, 0);
        state->termination = termination;
    }
    state->ended.notify_all();
    if (onExit)
        onExit(termination);
}

ChildProcess::ChildProcess(std::shared_ptr<State> state)
    : state_(std::move(state))
{
}

ChildProcess::~ChildProcess() = default;

int ChildProcess::pid() const { return state_->pid; }

bool ChildProcess::isRunning() const
{
    std::lock_guard lock(state_->mutex);
    return !state_->termination;
}

std::optional<ProcessTermination> ChildProcess::termination() const
{
    std::lock_guard lock(state_->mutex);
    return state_->termination;
}

void ChildProcess::send(int signal)
{
    std::lock_guard lock(state_->mutex);
    if (!state_->termination)
        ::kill(state_->pid, signal);
}

void ChildProcess::terminate() { send(SIGTERM); }

void ChildProcess::kill() { send(SIGKILL); }

ProcessTermination ChildProcess::wait() const
{
    std::unique_lock lock(state_->mutex);
    state_->ended.wait(lock, [this] { return state_->termination.has_value(); });
    return *state_->termination;
}

std::optional<ProcessTermination> ChildProcess::waitFor(std::chrono::steady_clock::duration limit) const
{
    std::unique_lock lock(state_->mutex);
    state_->ended.wait_for(lock, limit, [this] { return state_->termination.has_value(); });
    return state_->termination;
}

ProcessTermination ChildProcess::stop(std::chrono::steady_clock::duration grace)
{
    terminate();
    if (auto ended = waitFor(grace))
        return *ended;
    kill();
    return wait();
}

} // namespace platform
