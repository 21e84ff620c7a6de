#pragma once

#include "VondrelCore/Support/TemporaryFolder.h"

// A fresh folder for one test, removed with its contents when the test ends.
class TestFolder : public vondrel::TemporaryFolder {
public:
    TestFolder()
        : TemporaryFolder("vondrel-test-")
    {
    }
};
