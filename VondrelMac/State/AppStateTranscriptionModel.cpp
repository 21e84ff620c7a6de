#include "VondrelMac/State/AppState.h"
#include "VondrelMac/Settings/SettingsArea.h"

#include "Platform/Concurrency/CancellationError.h"
#include "VondrelCore/Threading/BackgroundTasks.h"
#include "VondrelCore/Threading/MainThread.h"
#include "VondrelCore/Whisper/QuarlekEngine.h"
#include "VondrelMac/Environment/AppStateEnvironment.h"
#include "VondrelMac/State/AppStateInternals.h"

namespace vondrel {

using appstate::logger;

// Loads the Whisper model of the tier and language settings into
// whisper() in the background (nothing when loaded), showing
// transcriptionStatus meanwhile; `then` runs on this thread afterwards,
// whether the load worked or not (whisperLoaded() tells).
void AppState::loadTranscriptionModel(std::function<void()> then)
{
    if (!processing_.whisper)
        processing_.whisper = environment_->makeWhisper();
    if (processing_.whisperLoaded) {
        if (then)
            then();
        return;
    }
    setTranscriptionStatus(settings_->isOfflineMode() ? "Loading cached transcription model…" : "Preparing transcription model…");
    const std::string modelName = whisperModelName(settings_->transcriptionTier(), settings_->transcriptionLanguage());
    background_->start("Loading " + modelName,
        [this, engine = processing_.whisper, modelName, offline = settings_->isOfflineMode(), then = std::move(then)] {
            bool loaded = false;
            try {
                engine->loadModel(modelName);
                loaded = true;
            } catch (const platform::CancellationError&) {
                throw;
            } catch (const std::exception& error) {
                if (offline)
                    logger().error("Vondrel: Whisper model not cached — offline mode prevents download.");
                else
                    logger().debug("Whisper model ", modelName, " failed to load: ", error.what());
            }
            runOnMainThread(this, [this, engine, modelName, loaded, then] {
                // A model of settings changed meanwhile is not the one the next recording wants.
                if (loaded && engine == processing_.whisper
                    && modelName == whisperModelName(settings_->transcriptionTier(), settings_->transcriptionLanguage()))
                    processing_.whisperLoaded = true;
                setTranscriptionStatus(std::nullopt);
                if (then)
                    then();
            });
        });
}

} // namespace vondrel
