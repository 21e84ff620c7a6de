#pragma once

// A test fixture on the private sound server that tools/test starts (its
// address in VONDREL_TEST_SOUND_SERVER), for the tests of every module that
// records. Header only: it needs GoogleTest, which only tests link.

#include "Platform/Audio/SoundServerOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::testsupport {

// Tests on the private daemon, one at a time across all test programs (a
// lock file beside its socket): they load devices and change the defaults,
// which every capture on it sees.
class SoundServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* server = std::getenv("VONDREL_TEST_SOUND_SERVER");
        if (!server || !*server) {
            if (std::getenv("CI"))
                FAIL() << "VONDREL_TEST_SOUND_SERVER is not set: the capture tests must run through tools/test";
            GTEST_SKIP() << "no test sound server (tools/test starts one)";
        }
        server_ = server;
        options_.server = server_;
        const std::string folder = std::filesystem::path(server_.substr(server_.find(':') + 1)).parent_path().string();
        lock_ = ::open((folder + "/vondrel-tests.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        ASSERT_GE(lock_, 0) << "the sound server's folder " << folder << " is missing";
        ASSERT_EQ(::flock(lock_, LOCK_EX), 0);
        ASSERT_EQ(run("pactl", {"info"}), 0) << "the test sound server at " << server_ << " does not answer";
    }

    void TearDown() override
    {
        if (lock_ >= 0)
            ::close(lock_);
    }

    // Runs a PulseAudio tool against the test server; returns its exit status.
    int run(const std::string& tool, std::vector<std::string> arguments, std::string* printed = nullptr)
    {
        std::string command = tool + " --server='" + server_ + "'";
        for (const auto& argument : arguments)
            command += " '" + argument + "'";
        FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
        if (!pipe)
            return -1;
        std::string text;
        char chunk[256];
        while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
            text.append(chunk, n);
        const int status = ::pclose(pipe);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        if (printed)
            *printed = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void pactl(std::vector<std::string> arguments)
    {
        std::string printed;
        ASSERT_EQ(run("pactl", arguments, &printed), 0) << printed;
    }

    // A module loaded for one test and unloaded after it.
    class Module {
    public:
        Module(SoundServerTest& test, std::vector<std::string> arguments)
            : test_(test)
        {
            arguments.insert(arguments.begin(), "load-module");
            std::string printed;
            EXPECT_EQ(test.run("pactl", arguments, &printed), 0) << printed;
            index_ = printed;
        }
        ~Module() { unload(); }
        void unload()
        {
            if (!index_.empty())
                test_.run("pactl", {"unload-module", std::exchange(index_, {})});
        }

    private:
        SoundServerTest& test_;
        std::string index_;
    };

    // Plays a file into an output in the background.
    pid_t play(const std::string& sink, const std::filesystem::path& file)
    {
        std::vector<std::string> words = {"paplay", "--server=" + server_, "--device=" + sink, file.string()};
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawnp(&pid, "paplay", nullptr, nullptr, argv.data(), environ), 0);
        return pid;
    }

    static void waitFor(pid_t pid)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "paplay failed";
    }

    std::string server_;
    SoundServerOptions options_;
    int lock_ = -1;
};

} // namespace platform::testsupport
