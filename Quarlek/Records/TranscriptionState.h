/*
 * Pairs a three-value stage enum with the text shown for it. The table is an inline constexpr, so
 * files that include this header share one instance, and `description` looks the text up in it. A
 * new stage needs an enumerator, a row in the table and a table size raised from 3.
 */
#pragma once

#include "Platform/Values/RawValueTable.h"

#include <string_view>

namespace quarlek {

// The coarse stage of a transcription.
enum class TranscriptionState {
    convertingAudio,
    transcribing,
    finished
};

namespace TranscriptionStates {
inline constexpr platform::RawValueTable<TranscriptionState, 3> descriptions{"TranscriptionState", {{
                                                                                                       {TranscriptionState::convertingAudio, "Converting Audio"},
                                                                                                       {TranscriptionState::transcribing, "Transcribing"},
                                                                                                       {TranscriptionState::finished, "Finished"},
                                                                                                   }}};
} // namespace TranscriptionStates

inline std::string_view description(TranscriptionState state) { return TranscriptionStates::descriptions.rawValue(state); }

} // namespace quarlek
