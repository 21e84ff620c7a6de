/*
 * Builds the engine from its configuration and keeps its model state, model folder and tokenizer.
 * Set-up has an order: setupModels finds the folder, the stages load their models from it, and
 * only then can loadTokenizerIfNeeded derive the variant from the loaded sizes and fetch the
 * matching tokenizer. The tokenizer is shared with the text decoder, so it is replaced through
 * setTokenizer, which updates both.
 */
#include "Quarlek/Engine/Quarlek.h"

#include "Quarlek/Audio/AudioProcessor.h"
#include "Quarlek/Encoding/AudioEncoder.h"
#include "Quarlek/Encoding/FeatureExtractor.h"
#include "Quarlek/Models/ModelNames.h"
#include "Quarlek/Segmenting/SegmentSeeker.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/TextDecoder/TextDecoder.h"
#include "Quarlek/Tokenizer/TokenizerLoading.h"

#include "Platform/Hub/HubClient.h"
#include "Platform/Values/NumberText.h"

#include <chrono>

namespace quarlek {
namespace {

// The default when the configuration gives none.
template <typename Interface, typename Own>
std::shared_ptr<Interface> orOwn(const std::shared_ptr<Interface>& given)
{
    // The engine's own stage is constructed only when none was given.
    return given ? given : std::make_shared<Own>();
}

} // namespace

// Without a tokenizer folder the download base is searched in its place. The model folder stays
// unset here, even if the configuration names one.
Quarlek::Quarlek(const QuarlekConfig& config)
    : modelCompute_(config.computeOptions.value_or(ModelComputeOptions{}))
    , audioInputConfig_(config.audioInputConfig.value_or(AudioInputConfig{}))
    , audioProcessor_(orOwn<AudioProcessing, AudioProcessor>(config.audioProcessor))
    , featureExtractor_(orOwn<FeatureExtracting, FeatureExtractor>(config.featureExtractor))
    , audioEncoder_(orOwn<AudioEncoding, AudioEncoder>(config.audioEncoder))
    , textDecoder_(orOwn<TextDecoding, TextDecoder>(config.textDecoder))
    , segmentSeeker_(orOwn<SegmentSeeking, SegmentSeeker>(config.segmentSeeker))
    , voiceActivityDetector_(config.voiceActivityDetector)
    , tokenizerFolder_(config.tokenizerFolder ? config.tokenizerFolder : config.downloadBase)
    , useBackgroundDownloadSession_(config.useBackgroundDownloadSession)
{
    // An empty list given replaces the decoder's own filters too.
    if (config.logitsFilters)
        textDecoder_->setLogitsFilters(config.logitsFilters);
}

Quarlek::~Quarlek() { audioProcessor_->stopRecording(); }

void Quarlek::setModelState(ModelState state)
{
    // Read before the store, so the observer gets the old value while modelState() already returns
    // the new one.
    const ModelState previous = modelState_;
    modelState_ = state;
    if (modelStateCallback_)
        modelStateCallback_(previous, state);
}

std::shared_ptr<const WhisperTokenizer> Quarlek::tokenizer() const
{
    const std::lock_guard lock(tokenizerMutex_);
    return tokenizer_;
}

void Quarlek::setTokenizer(std::shared_ptr<const WhisperTokenizer> tokenizer)
{
    {
        // The lock ends with this block, before the decoder is called. tokenizerMutex_ is not
        // recursive, so a decoder that asked the engine for its tokenizer while it was held would
        // deadlock.
        const std::lock_guard lock(tokenizerMutex_);
        tokenizer_ = tokenizer;
    }
    textDecoder_->setTokenizer(std::move(tokenizer));
}

void Quarlek::setupModels(ModelRepository::ModelSetup setup)
{
    // The engine's own choice replaces whatever the caller put in this field.
    setup.useBackgroundDownloadSession = useBackgroundDownloadSession_;
    setModelFolder(ModelRepository::setupModels(setup, modelFolder_));
}

void Quarlek::loadTokenizerIfNeeded()
{
    if (tokenizer()) {
        Logging::debug("Tokenizer already exists on Quarlek, skipping load");
        return;
    }
    const auto logitsSize = textDecoder_->logitsSize();
    const auto embedSize = audioEncoder_->embedSize();
    if (!logitsSize || !embedSize)
        throw WhisperError::tokenizerUnavailable("Tokenizer is unavailable");

    // A vocabulary of 51864 gives false; any other size, such as 51865, gives true.
    textDecoder_->setIsModelMultilingual(*logitsSize != kEnglishOnlyVocabularySize);
    modelVariant_ = ModelUtilities::detectVariant(*logitsSize, *embedSize);
    Logging::debug("Loading tokenizer for ", description(modelVariant_));
    const auto start = std::chrono::steady_clock::now();

    std::vector<std::filesystem::path> furtherFolders;
    if (modelFolder_) {
        // A client based at the model folder is used only to work out where a tokenizer repository
        // stored beneath that folder would lie.
        const platform::HubClient hub({.downloadBase = modelFolder_});
        furtherFolders = {*modelFolder_, hub.localRepoLocation({ModelUtilities::tokenizerRepository(modelVariant_)})};
    }
    auto tokenizer = ModelUtilities::loadTokenizer(modelVariant_, tokenizerFolder_, furtherFolders,
        useBackgroundDownloadSession_);

    currentTimings_.tokenizerLoadTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Set only after loading succeeded, so after a failure tokenizer() is still empty and the next
    // call tries again.
    setTokenizer(std::move(tokenizer));
    Logging::debug("Loaded tokenizer in ", platform::fixedText(currentTimings_.tokenizerLoadTime, 2), "s");
}

} // namespace quarlek
