/*
 * Gathers the compile-time constants that describe one model set: its repository, file names and
 * blank id. Everything is a static member, so the type is used by name and nothing is built at run
 * time.
 */
#pragma once

#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Models/Repo.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zerrant {

// The Mandarin (zh-CN) Parakeet CTC model set: int8 and full-precision
// encoders, no joint, blank 7000. Its vocabulary marks word starts with "▁".
struct CtcZhCnConfig {
    // No object is ever needed, so none can be made.
    CtcZhCnConfig() = delete;

    static constexpr int64_t blankId = 7000;
    static constexpr Repo repo = Repo::parakeetCtcZhCn;
    static constexpr std::string_view displayName = "CTC zh-CN";
    static constexpr std::string_view modelClassName = "CtcZhCnModels";
    static constexpr std::string_view preprocessorFileName = ModelNames::CTCZhCn::preprocessorFile;
    // This is the int8 encoder; the full-precision file has its own field below.
    static constexpr std::string_view encoderFileName = ModelNames::CTCZhCn::encoderInt8File;
    static constexpr std::string_view decoderFileName = ModelNames::CTCZhCn::decoderFile;
    static constexpr std::string_view vocabularyFileName = ModelNames::CTCZhCn::vocabularyFile;
    static constexpr std::optional<std::string_view> jointFileName = std::nullopt;
    static constexpr bool hasEncoderVariants = true;
    // Must hold a name as long as hasEncoderVariants is true.
    static constexpr std::optional<std::string_view> fp32EncoderFileName = ModelNames::CTCZhCn::encoderFp32File;
};

} // namespace zerrant
