#pragma once

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <filesystem>
#include <string>

namespace zerrant {

enum class ARPAErrorKind {
    cannotOpen
};

// Errors of reading an ARPA language model; the message is the file's path.
class ARPAError : public platform::KindedError<ARPAError, ARPAErrorKind> {
public:
    static ARPAError cannotOpen(const std::filesystem::path& path)
    {
        return {Kind::cannotOpen, path.string(), "Cannot open ARPA file: " + path.string()};
    }

    static constexpr platform::RawValueTable<Kind, 1> kindNames{"ARPAError", {{
                                                                                 {Kind::cannotOpen, "cannotOpen"},
                                                                             }}};

private:
    ARPAError(Kind kind, std::string message, const std::string& text)
        : KindedError(kind, std::move(message), text)
    {
    }
};

} // namespace zerrant
