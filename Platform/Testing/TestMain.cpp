// The main function of every GoogleTest program: GoogleTest's own, except
// that a run whose every test was skipped ends with the code ctest reads as
// "skipped" (a program runs one suite per ctest test), and that the user's
// folders are the process's own.
#include "Platform/Testing/PrivateUserFolders.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const platform::testsupport::PrivateUserFolders folders;
    const int result = RUN_ALL_TESTS();
    const auto& run = *testing::UnitTest::GetInstance();
    if (result == 0 && run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count())
        return 77;
    return result;
}
