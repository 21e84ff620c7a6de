/*
 * Shared helpers for the model tests: a guard that restores the thread count, a fixture with a
 * scratch folder, and a check that a piece of code throws a ModelError of a given kind.
 */
#pragma once

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/Testing/TinyModel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace mltest {

namespace fs = std::filesystem;

// Puts the model thread count back as it was when the scope ends.
class RestoredThreadCount {
public:
    RestoredThreadCount() : before_(platform::modelThreadCount()) {}
    ~RestoredThreadCount() { platform::setModelThreadCount(before_); }
    // A copy would write the saved count back a second time, at the end of its own life.
    RestoredThreadCount(const RestoredThreadCount&) = delete;
    RestoredThreadCount& operator=(const RestoredThreadCount&) = delete;

private:
    int before_;
};

class ModelFolderTest : public testing::Test {
protected:
    platform::TemporaryFolder scratch{"vondrel-ml-"};
    // Members are initialised in the order of their declaration, so scratch must stay above root.
    fs::path root = scratch.path();
};

// Runs `body`, expecting a ModelError of `kind`; returns its text.
inline std::string modelErrorText(platform::ModelError::Kind kind, const std::function<void()>& body)
{
    try {
        body();
    } catch (const platform::ModelError& error) {
        // A wrong kind is reported without ending the call, so the caller still gets the text to
        // examine.
        EXPECT_EQ(static_cast<int>(error.kind()), static_cast<int>(kind)) << error.what();
        return error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "Unexpected exception: " << error.what();
        return {};
    }
    ADD_FAILURE() << "No ModelError thrown";
    return {};
}

} // namespace mltest
