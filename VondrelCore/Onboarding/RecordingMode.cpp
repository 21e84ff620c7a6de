/*
 * Supplies the texts that describe each recording mode, including its storage estimate and legal
 * note, as references to records that live until the program ends.
 */
#include "VondrelCore/Onboarding/RecordingMode.h"

namespace vondrel::RecordingModes {

const RecordingModeTexts& texts(RecordingMode mode)
{
    // Audio is kept as float WAV: system audio alone is about 0.7 GB an hour,
    // a stereo microphone about 1.4 GB.
    static const RecordingModeTexts save{"Save Recordings", "waveform.and.doc",
        "Keep audio files alongside transcripts", "Audio (.wav) + transcript (.txt) \u2014 ~1 GB per hour",
        "Re-listen, re-transcribe with a better model, share clips",
        "Audio files are discoverable in legal proceedings and may be subject to data retention laws (GDPR, CCPA). "
        "In two-party consent states, storing a recording of someone without their knowledge may carry legal risk."};
    // These texts promise that no audio is kept, so they must change together with what the mode
    // does.
    static const RecordingModeTexts transcribe{"Transcribe Only", "doc.text",
        "Delete audio after transcription completes", "Transcript only (.txt) \u2014 ~50 KB per hour",
        "Saves disk space, reduces data liability",
        "No audio is retained after processing. Text transcripts are generally treated differently than recordings "
        "under consent laws, though they may still be discoverable. This mode minimizes your data footprint."};
    // Any mode other than transcribeOnly gets the saving texts, so a new mode would show them
    // until it has its own branch.
    return mode == RecordingMode::transcribeOnly ? transcribe : save;
}

} // namespace vondrel::RecordingModes
