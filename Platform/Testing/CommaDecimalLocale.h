#pragma once

#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

namespace platform::testsupport {

// Switches the process to German conventions (a comma before decimals) for
// one scope, then back. The locale is compiled into a scratch folder with
// localedef (package locales) and found through LOCPATH, so the machine
// needs no generated locales. `active()` is false when that failed.
class CommaDecimalLocale {
public:
    CommaDecimalLocale()
    {
        const std::string command
            = "localedef -i de_DE -f UTF-8 '" + (scratch_.path() / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        locales_ = std::make_unique<ScopedEnvironment>("LOCPATH", scratch_.path().string());
        previous_ = std::setlocale(LC_ALL, nullptr);
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CommaDecimalLocale()
    {
        if (active_)
            std::setlocale(LC_ALL, previous_.c_str());
    }
    CommaDecimalLocale(const CommaDecimalLocale&) = delete;
    CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

    bool active() const { return active_; }

private:
    TemporaryFolder scratch_;
    std::unique_ptr<ScopedEnvironment> locales_;
    std::string previous_;
    bool active_ = false;
};

} // namespace platform::testsupport
