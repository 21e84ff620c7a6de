#include "VondrelCore/Onboarding/OnboardingFlow.h"

#include "VondrelCore/Settings/RecordingsFolder.h"

namespace vondrel {

OnboardingFlow::OnboardingFlow(std::unique_ptr<CloudKitSync> cloudKit, QObject* parent)
    : QObject(parent)
    , selectedStorageURL_(RecordingsFolder::defaultLocation())
    , cloudKit_(cloudKit ? std::move(cloudKit)
                         : std::make_unique<CloudKitSync>(std::make_shared<CloudKitSync::DefaultAccountResolver>()))
{
}

OnboardingFlow::OnboardingFlow(
    std::shared_ptr<PermissionResolver> permissions, std::unique_ptr<CloudKitSync> cloudKit, QObject* parent)
    : OnboardingFlow(std::move(cloudKit), parent)
{
    permissions_ = std::move(permissions);
}

OnboardingFlow::~OnboardingFlow() = default;

void OnboardingFlow::checkICloud(std::function<void()> finished)
{
    cloudKit_->refresh([this, finished = std::move(finished)] {
        iCloudOK_ = cloudKit_->status().kind == CloudKitSync::Status::Kind::ok;
        emit iCloudOKChanged();
        if (finished)
            finished();
    });
}

void OnboardingFlow::setCurrentStep(Step step)
{
    currentStep_ = step;
    emit currentStepChanged();
}

void OnboardingFlow::reset()
{
    setCurrentStep(Step::welcome);
}

QString OnboardingFlow::selectedRecordingModeRaw() const
{
    const auto raw = rawValue(selectedRecordingMode_);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

void OnboardingFlow::setSelectedRecordingMode(RecordingMode mode)
{
    selectedRecordingMode_ = mode;
    emit selectedRecordingModeChanged();
}

void OnboardingFlow::setSelectedStorageURL(const std::filesystem::path& folder)
{
    selectedStorageURL_ = folder;
    emit selectedStorageURLChanged();
}

void OnboardingFlow::setTranscriptionDownloadProgress(double progress)
{
    transcriptionDownloadProgress_ = progress;
    emit progressChanged();
}

void OnboardingFlow::setAIModelDownloadProgress(double progress)
{
    aiModelDownloadProgress_ = progress;
    emit progressChanged();
}

void OnboardingFlow::setTranscriptionDownloaded(bool downloaded)
{
    isTranscriptionDownloaded_ = downloaded;
    emit progressChanged();
}

void OnboardingFlow::setAIModelDownloaded(bool downloaded)
{
    isAIModelDownloaded_ = downloaded;
    emit progressChanged();
}

void OnboardingFlow::setTranscriptionModelError(const QString& error)
{
    transcriptionModelError_ = error;
    emit progressChanged();
}

void OnboardingFlow::setAIModelError(const QString& error)
{
    aiModelError_ = error;
    emit progressChanged();
}

} // namespace vondrel
