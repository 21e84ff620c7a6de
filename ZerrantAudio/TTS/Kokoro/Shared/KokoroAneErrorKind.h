/*
 * Lists the twelve ways the Kokoro voice can fail; a new entry also needs a row in
 * KokoroAneError::kindNames.
 */
#pragma once

namespace zerrant {

enum class KokoroAneErrorKind {
    modelNotLoaded,
    downloadFailed,
    vocabMissing,
    vocabParseFailed,
    voicePackMissing,
    invalidVoicePack,
    phonemeSequenceTooLong,
    inputProcessingFailed,
    acousticFramesExceedCap,
    predictionFailed,
    unexpectedOutputShape,
    audioConversionFailed
};

} // namespace zerrant
