#pragma once

#include "ZerrantAudio/Models/Repo.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zerrant {

// The description of one per-language Parakeet CTC model set: a type whose
// static constants name everything the generic loader needs. A set has a
// preprocessor, an encoder (optionally in an int8 and a full-precision
// form), a CTC decoder, optionally a joint model, and a vocabulary file.
template <typename Config>
concept ParakeetLanguageModelConfig = requires {
    // The CTC blank token.
    { Config::blankId } -> std::convertible_to<int64_t>;
    // The model repository; its folder name is the set's cache folder.
    { Config::repo } -> std::convertible_to<Repo>;
    // For log lines and error texts.
    { Config::displayName } -> std::convertible_to<std::string_view>;
    // The loaded set's name, the category of its log lines.
    { Config::modelClassName } -> std::convertible_to<std::string_view>;
    { Config::preprocessorFileName } -> std::convertible_to<std::string_view>;
    // The default encoder; with encoder variants, the int8 one.
    { Config::encoderFileName } -> std::convertible_to<std::string_view>;
    { Config::decoderFileName } -> std::convertible_to<std::string_view>;
    { Config::vocabularyFileName } -> std::convertible_to<std::string_view>;
    // None when the set has no joint model.
    { Config::jointFileName } -> std::convertible_to<std::optional<std::string_view>>;
    // Whether an int8 and a full-precision encoder are offered.
    { Config::hasEncoderVariants } -> std::convertible_to<bool>;
    { Config::fp32EncoderFileName } -> std::convertible_to<std::optional<std::string_view>>;
};

} // namespace zerrant
