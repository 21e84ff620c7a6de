#include "Platform/DSP/Blas.h"
#include "Platform/DSP/BlasIdleWait.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/syscall.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Threads of this process, other than the caller, that are running or
// waiting for a CPU (a spinning thread is always one of them).
int otherRunnableThreads()
{
    const auto self = std::to_string(syscall(SYS_gettid));
    int runnable = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self)
            continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')'); // the name may hold spaces
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'R')
            ++runnable;
    }
    return runnable;
}

} // namespace

TEST(BlasIdleWait, SetsTheShortestSpinUnlessTheUserChoseOne)
{
    EXPECT_STREQ(blas::idleWaitSetting(nullptr), blas::kIdleWaitExponent);
    EXPECT_STREQ(blas::idleWaitSetting(""), blas::kIdleWaitExponent);
    EXPECT_EQ(blas::idleWaitSetting("20"), nullptr);
    // Set before main, and read again by this process's library.
    const char* environment = std::getenv("OPENBLAS_THREAD_TIMEOUT");
    ASSERT_NE(environment, nullptr);
    EXPECT_STREQ(blas::idleWaitInEffect(), environment);
    EXPECT_STRNE(environment, "");
}

// With the library's default its threads would spin for about a tenth of a
// second after the product; with the setting they are asleep within a few
// milliseconds.
TEST(BlasIdleWait, TheLibrarysThreadsSleepSoonAfterAProduct)
{
    if (std::string(blas::idleWaitInEffect()) != blas::kIdleWaitExponent)
        GTEST_SKIP() << "OPENBLAS_THREAD_TIMEOUT was set by the user";
    const int threads = blas::threadCount();
    if (threads < 2)
        GTEST_SKIP() << "the library runs on one thread here";
    const int32_t n = 384;
    std::vector<float> a(size_t(n) * n, 0.5f), b(size_t(n) * n, 0.25f), c(size_t(n) * n);
    bool slept = false;
    for (int attempt = 0; attempt < 5 && !slept; ++attempt) {
        blas::gemm(blas::Transpose::no, blas::Transpose::no, n, n, n, 1.0f, a.data(), n, b.data(), n, 0.0f, c.data(), n);
        const auto done = std::chrono::steady_clock::now();
        while (!slept && std::chrono::steady_clock::now() - done < std::chrono::milliseconds(40)) {
            slept = otherRunnableThreads() == 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    EXPECT_TRUE(slept) << threads << " BLAS threads kept running after the product";
    EXPECT_FLOAT_EQ(c[0], 0.5f * 0.25f * n);
}
