/*
 * Runs real programs through ChildProcess and checks how their end is reported, how they are
 * stopped, what they are given and what happens when they cannot start. Shell scripts report back
 * through a file in a temporary folder, read after the child has ended or polled while it still
 * runs. One parent-death check needs three processes: this one starts a helper, the helper starts
 * the child, and once the helper is killed this process adopts the child to learn how it ended.
 */
#include "Platform/Files/AtomicFile.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/ProcessError.h"
#include "Platform/Testing/AdoptingOrphans.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Reason = ProcessTermination::Reason;

// Runs a shell script; "$1" names a file the script may write to.
class ChildProcessTest : public testing::Test {
protected:
    std::shared_ptr<ChildProcess> runScript(const std::string& script, ChildProcess::ExitHandler onExit = {})
    {
        // With -c the first argument after the script becomes $0, so "sh" fills that place and the
        // file's path lands in $1.
        return ChildProcess::launch({"/bin/sh", {"-c", script, "sh", (folder / "out").string()}, std::move(onExit)});
    }

    // Waits (without a time limit of its own: ctest's applies) until the
    // script has written its file.
    std::string awaitOutput() const
    {
        while (true) {
            std::error_code ec;
            // On an error file_size returns the largest value, which passes the > 0 test, so a
            // missing file is ruled out by ec alone. Any nonempty file counts as finished; a
            // writer must therefore put out its text in one go.
            if (fs::file_size(folder / "out", ec) > 0 && !ec)
                return readFile(folder / "out");
            std::this_thread::sleep_for(5ms);
        }
    }

    testsupport::TemporaryFolder folder;
};

} // namespace

TEST_F(ChildProcessTest, ReportsTheExitCodeOrTheSignalThatEndedIt)
{
    // The shell signals itself through $$, so the result is the plain signal number, 9 for KILL,
    // and not the 137 a shell would show for such a child.
    const std::pair<std::string, ProcessTermination> cases[] = {
        {"exit 0", {Reason::exit, 0}},
        {"exit 3", {Reason::exit, 3}},
        {"exit 255", {Reason::exit, 255}},
        {"kill -KILL $$", {Reason::uncaughtSignal, 9}},
        {"kill -TERM $$", {Reason::uncaughtSignal, 15}},
    };
    for (const auto& [script, expected] : cases) {
        SCOPED_TRACE(script);
        std::mutex mutex;
        std::condition_variable called;
        std::vector<ProcessTermination> reported;
        auto process = runScript(script, [&](const ProcessTermination& termination) {
            std::lock_guard lock(mutex);
            reported.push_back(termination);
            // Notified with the lock held: the waiter cannot go on and destroy the condition
            // variable before this call is done.
            called.notify_all();
        });
        EXPECT_GT(process->pid(), 0);
        EXPECT_EQ(process->wait(), expected);
        EXPECT_FALSE(process->isRunning());
        EXPECT_EQ(process->termination(), expected);
        std::unique_lock lock(mutex);
        // wait() returning does not mean the handler has run yet, and the handler refers to locals
        // of this round, so the round must not end before it has reported.
        called.wait(lock, [&] { return !reported.empty(); });
        EXPECT_EQ(reported, std::vector{expected});
    }
}

TEST_F(ChildProcessTest, TerminateEndsARunningProcessAndSignalsAfterTheEndDoNothing)
{
    // exec puts sleep in the shell's place under the same pid, so the signal reaches sleep itself
    // and no grandchild is left running.
    auto process = runScript("exec sleep 30");
    EXPECT_TRUE(process->isRunning());
    EXPECT_EQ(process->waitFor(10ms), std::nullopt);
    process->terminate();
    EXPECT_EQ(process->wait(), (ProcessTermination{Reason::uncaughtSignal, SIGTERM}));
    // Reaped: its id may belong to another process by now.
    process->terminate();
    process->kill();
    EXPECT_EQ(process->termination(), (ProcessTermination{Reason::uncaughtSignal, SIGTERM}));
}

TEST_F(ChildProcessTest, StopKillsAProcessThatIgnoresTerminate)
{
    // The file is written only after the trap is set. Sending TERM before "ready" appears could
    // still end the shell by the default action.
    auto process = runScript(R"(trap '' TERM; echo ready > "$1"; while :; do sleep 1; done)");
    EXPECT_EQ(awaitOutput(), "ready\n");
    process->terminate();
    EXPECT_EQ(process->waitFor(100ms), std::nullopt) << "TERM is ignored";
    // The argument is the time allowed after TERM before KILL follows: 100ms runs out here, while
    // the sleep below ends well within its 30s.
    EXPECT_EQ(process->stop(100ms), (ProcessTermination{Reason::uncaughtSignal, SIGKILL}));
    // A process that ends on TERM is not killed.
    EXPECT_EQ(runScript("exec sleep 30")->stop(30s), (ProcessTermination{Reason::uncaughtSignal, SIGTERM}));
}

TEST_F(ChildProcessTest, ArgumentsAndEnvironmentArriveAsGiven)
{
    testsupport::ScopedEnvironment variable("VONDREL_CHILD_TEST", "from the parent");
    const fs::path out = folder / "out";
    // "$@" includes $1, so the output file's own path is printed first. printf repeats its format
    // for each argument, and the empty one shows up as two bars in a row.
    auto process = ChildProcess::launch({"/bin/sh",
        {"-c", R"(printf '%s|' "$@" "$VONDREL_CHILD_TEST" > "$1")", "sh", out.string(), "two words", "", "--flag=x"}, {}});
    EXPECT_EQ(process->wait(), (ProcessTermination{Reason::exit, 0}));
    EXPECT_EQ(readFile(out), out.string() + "|two words||--flag=x|from the parent|");
}

TEST_F(ChildProcessTest, OutputGoesNowhereAndNoOtherDescriptorIsPassedOn)
{
    // A descriptor this process opened without close-on-exec.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // Numbers 0 to 2 are the child's own standard streams, so a leaked descriptor down there would
    // prove nothing.
    ASSERT_GE(leaked, 3);
    // Inside $(...) standard output is a pipe, but $$ still names the outer shell, so the links
    // read are those of the streams it was launched with.
    const std::string script = "out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2); "
                               "if [ -e /proc/$$/fd/"
        + std::to_string(leaked) + " ]; then fd=passed; else fd=closed; fi; "
                                   "printf '%s\\n' $fd $out $err > \"$1\"";
    runScript(script)->wait();
    ::close(leaked);
    EXPECT_EQ(readFile(folder / "out"), "closed\n/dev/null\n/dev/null\n");
}

TEST_F(ChildProcessTest, AProgramThatCannotStartIsAnErrorWithTheSystemsReason)
{
    writeFileAtomically(folder / "not-executable", std::string_view("#!/bin/sh\n"));
    const std::pair<fs::path, int> cases[] = {
        {folder / "missing", ENOENT},
        {folder / "not-executable", EACCES},
        {folder.path(), EACCES},
    };
    for (const auto& [path, code] : cases) {
        SCOPED_TRACE(path);
        try {
            ChildProcess::launch({path, {}, {}});
            ADD_FAILURE() << "started";
        } catch (const ProcessError& error) {
            EXPECT_EQ(error.code(), code);
            EXPECT_EQ(error.executable(), path);
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
        }
    }
}

namespace {

// This process adopts the children of the processes it ends, so that a test
// can learn how they ended.
class AdoptingChildProcessTest : public ChildProcessTest {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, which could not collect the
    // orphaned child without adoption.
    void SetUp() override { ASSERT_TRUE(orphans_.adopting); }

private:
    testsupport::AdoptingOrphans orphans_;
};

} // namespace

TEST_F(AdoptingChildProcessTest, AParentDeathSignalEndsTheChildWhenItsParentIsKilled)
{
    // 0: no such signal, and the child outlives its parent.
    for (const int signal : {SIGKILL, SIGTERM, 0}) {
        SCOPED_TRACE(signal);
        // Without this, awaitOutput would return at once with the pid from the previous round.
        fs::remove(folder / "out");
        const auto parent = ChildProcess::launch(
            {SPAWNING_PARENT, {(folder / "out").string(), std::to_string(signal), "/bin/sleep", "300"}, {}});
        const pid_t child = std::stoi(awaitOutput());
        parent->kill();
        EXPECT_EQ(parent->wait(), (ProcessTermination{Reason::uncaughtSignal, SIGKILL}));

        // Any signal for the child was sent as its parent ended.
        if (signal == 0)
            ::kill(child, SIGUSR1);
        // With signal 0, an end by SIGUSR1 shows that the child was still alive after its parent's
        // death.
        EXPECT_EQ(testsupport::AdoptingOrphans::awaitAdopted(child),
            (ProcessTermination{Reason::uncaughtSignal, signal == 0 ? SIGUSR1 : signal}));
    }
}

TEST_F(ChildProcessTest, AChildOutlivesTheThreadThatLaunchedIt)
{
    std::shared_ptr<ChildProcess> process;
    pid_t thread = 0;
    std::thread([&] {
        thread = ::gettid();
        // Linux sends the parent-death signal when the launching thread ends, not the whole
        // process, so a child started directly from this short-lived thread would be killed.
        process = ChildProcess::launch({"/bin/sleep", {"300"}, {}, SIGKILL});
    }).join();
    // Gone from the list once the thread's end is complete, signals sent.
    while (fs::exists("/proc/self/task/" + std::to_string(thread)))
        std::this_thread::sleep_for(1ms);
    ::kill(process->pid(), SIGUSR1);
    EXPECT_EQ(process->wait(), (ProcessTermination{Reason::uncaughtSignal, SIGUSR1})) << "not the parent-death signal";
}
