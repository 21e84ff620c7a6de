#include "Platform/Process/ChildProcess.h"

#include "Platform/Process/ProcessError.h"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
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

// All a child needs before it runs the program, made ready beforehand: the
// child shares this process's memory until then, so it makes nothing but
// system calls (no allocation, no lock, nothing a sanitizer watches).
struct Spawn {
    const char* program;
    char* const* argv;
    char* const* envp;
    int parentDeathSignal;
    pid_t parent;
    // The last descriptor a loop must close where close_range is missing.
    int highestDescriptor;
    // Set by the child when it could not run the program.
    int error = 0;
};

// The kernel's own signal calls, so that no C library or sanitizer
// bookkeeping runs in the child.
using KernelSignalSet = uint64_t;
static_assert(_NSIG - 1 <= 64, "a signal outside the kernel's 64-bit set");

#define VONDREL_CHILD_CODE __attribute__((no_sanitize("address", "thread", "undefined")))

VONDREL_CHILD_CODE long kernelSignalMask(int how, const KernelSignalSet* set, KernelSignalSet* previous)
{
    return ::syscall(SYS_rt_sigprocmask, how, set, previous, sizeof(KernelSignalSet));
}

VONDREL_CHILD_CODE void resetSignal(int signal)
{
#if defined(__x86_64__) || defined(__aarch64__)
    // The kernel's action as these targets lay it out.
    struct {
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        KernelSignalSet mask;
    } action{SIG_DFL, 0, nullptr, 0};
    ::syscall(SYS_rt_sigaction, signal, &action, nullptr, sizeof(KernelSignalSet));
#else
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
#endif
}

[[noreturn]] VONDREL_CHILD_CODE void leaveChild(Spawn& spawn, int error)
{
    spawn.error = error;
    for (;;)
        ::syscall(SYS_exit, 127);
}

// The child until it runs the program.
VONDREL_CHILD_CODE int runChild(void* argument)
{
    Spawn& spawn = *static_cast<Spawn*>(argument);
    // Default handling of every signal: this process's handlers must never
    // run here. Every signal is still blocked, as the parent left them.
    for (int signal = 1; signal < _NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            resetSignal(signal);
    if (spawn.parentDeathSignal != 0) {
        if (::syscall(SYS_prctl, PR_SET_PDEATHSIG, spawn.parentDeathSignal, 0, 0, 0) != 0)
            leaveChild(spawn, errno);
        // A parent that ended before the call sends nothing: this child is
        // someone else's already.
        if (::syscall(SYS_getppid) != spawn.parent)
            leaveChild(spawn, ESRCH);
    }
    // Standard output and error go to /dev/null; standard input stays.
    const int null = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_WRONLY, 0));
    if (null < 0)
        leaveChild(spawn, errno);
    for (const int target : {STDOUT_FILENO, STDERR_FILENO})
        if (null != target && ::syscall(SYS_dup3, null, target, 0) < 0)
            leaveChild(spawn, errno);
    if (null != STDOUT_FILENO && null != STDERR_FILENO)
        ::syscall(SYS_close, null);
    if (::syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, 0) != 0)
        for (int descriptor = STDERR_FILENO + 1; descriptor <= spawn.highestDescriptor; ++descriptor)
            ::syscall(SYS_close, descriptor);
    // The program starts with no blocked signal.
    const KernelSignalSet none = 0;
    kernelSignalMask(SIG_SETMASK, &none, nullptr);
    ::syscall(SYS_execve, spawn.program, spawn.argv, spawn.envp);
    leaveChild(spawn, errno);
}

using CloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);

// The C library's clone. ThreadSanitizer's takes every clone for a fork and
// resets its own records in the child, which here share this memory.
CloneFunction libraryClone()
{
#if defined(__SANITIZE_THREAD__)
    static const auto function
        = reinterpret_cast<CloneFunction>(::dlsym(::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD), "clone"));
    return function;
#else
    return &::clone;
#endif
}

// Makes the child and waits until it runs the program or has failed to:
// with CLONE_VFORK this thread sleeps until then. Returns the child's id, or
// the negated reason it could not start.
pid_t spawnChild(Spawn& spawn)
{
    constexpr size_t kStackSize = 64 * 1024;
    void* stack = ::mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return -errno;
    // Every signal blocked, the C library's own too, so that no handler runs
    // in the child while it shares this memory.
    const KernelSignalSet all = ~KernelSignalSet(0);
    KernelSignalSet previous = 0;
    kernelSignalMask(SIG_SETMASK, &all, &previous);
    const pid_t pid = libraryClone()(runChild, static_cast<char*>(stack) + kStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &spawn);
    const int cloneError = errno;
    kernelSignalMask(SIG_SETMASK, &previous, nullptr);
    ::munmap(stack, kStackSize);
    if (pid < 0)
        return -cloneError;
    if (spawn.error != 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return -spawn.error;
    }
    return pid;
}

// The thread that makes every child. A parent-death signal comes when the
// thread that made the child ends, not the process; the callers' threads
// (tasks) come and go, this one lasts until the process ends. It and its
// queue are never destroyed, so exit finds nothing to tear down under it.
class Spawner {
public:
    static Spawner& instance()
    {
        static Spawner* const spawner = new Spawner();
        return *spawner;
    }

    pid_t run(Spawn& request)
    {
        Job job{&request};
        std::unique_lock lock(mutex_);
        jobs_.push_back(&job);
        changed_.notify_all();
        changed_.wait(lock, [&] { return job.done; });
        return job.result;
    }

private:
    struct Job {
        Spawn* spawn;
        pid_t result = 0;
        bool done = false;
    };

    Spawner()
    {
        std::thread([this] { serve(); }).detach();
    }

    [[noreturn]] void serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return !jobs_.empty(); });
            Job* job = jobs_.front();
            jobs_.pop_front();
            lock.unlock();
            const pid_t result = spawnChild(*job->spawn);
            lock.lock();
            job->result = result;
            job->done = true;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job*> jobs_;
};

int highestDescriptor()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 65536)
        return 65535;
    return static_cast<int>(limit.rlim_cur) - 1;
}

} // namespace

std::shared_ptr<ChildProcess> ChildProcess::launch(Options options)
{
    const std::string program = options.executable.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : options.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    Spawn spawn{program.c_str(), argv.data(), environ, options.parentDeathSignal, ::getpid(), highestDescriptor()};
    const pid_t pid = Spawner::instance().run(spawn);
    if (pid < 0)
        throw ProcessError(options.executable, -pid);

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
