/*
 * Holds the choices and results of the first-run setup and signals their changes. Most setters
 * compare, store and then emit, so setting the same value again stays silent; the raw-text
 * variants parse first and end in the same setters. Permission questions go through askResolver
 * and their answers come back to a setter, and granted calendar access also starts a calendar
 * count on background_. Folders picked by the user pass a check before they are stored. The
 * failure verdict and its advice are worked out from the model state whenever they are asked for.
 */
#include "VondrelCore/Onboarding/OnboardingFlow.h"

#include "VondrelCore/Onboarding/HomeAbbreviatedPath.h"
#include "VondrelCore/Onboarding/RawValueText.h"
#include "VondrelCore/Onboarding/ResolverQuestion.h"
#include "VondrelCore/Settings/RecordingsFolder.h"

#include <QPointer>

namespace vondrel {

// Members are initialised in declaration order, so defaultStorageURL_ has to be declared before
// selectedStorageURL_, which starts as its copy. A null cloudKit is replaced by one with the
// default account resolver, so cloudKit_ can be used without a null check.
OnboardingFlow::OnboardingFlow(std::unique_ptr<CloudKitSync> cloudKit, QObject* parent)
    : QObject(parent)
    , defaultStorageURL_(RecordingsFolder::defaultLocation())
    , selectedStorageURL_(defaultStorageURL_)
    , cloudKit_(cloudKit ? std::move(cloudKit)
                         : std::make_unique<CloudKitSync>(std::make_shared<CloudKitSync::DefaultAccountResolver>()))
{
    // Readiness depends on the step and on the model state. Forwarding both signals here means a
    // setter emits only its own signal and cannot forget readinessChanged.
    connect(this, &OnboardingFlow::currentStepChanged, this, &OnboardingFlow::readinessChanged);
    connect(this, &OnboardingFlow::progressChanged, this, &OnboardingFlow::readinessChanged);
}

OnboardingFlow::OnboardingFlow(
    std::shared_ptr<PermissionResolver> permissions, std::unique_ptr<CloudKitSync> cloudKit, QObject* parent)
    : OnboardingFlow(std::move(cloudKit), parent)
{
    permissions_ = std::move(permissions);
}

OnboardingFlow::~OnboardingFlow() = default;

void OnboardingFlow::setICloudOK(bool ok)
{
    if (iCloudOK_ == ok)
        return;
    iCloudOK_ = ok;
    emit iCloudOKChanged();
}

void OnboardingFlow::checkICloud(std::function<void()> finished)
{
    // The flow may be destroyed before the refresh answers; the QPointer then reads as null and
    // the status is dropped. `finished` is called even so, and when the flow still lives it runs
    // after iCloudOK_ has its new value.
    QPointer<OnboardingFlow> self(this);
    cloudKit_->refresh([self, finished = std::move(finished)] {
        if (self)
            self->setICloudOK(self->cloudKit_->status().kind == CloudKitSync::Status::Kind::ok);
        if (finished)
            finished();
    });
}

QString OnboardingFlow::currentStepRaw() const
{
    return rawText(currentStep_);
}

void OnboardingFlow::setCurrentStepRaw(const QString& text)
{
    // Text that names no step is ignored and the current step stays.
    if (auto step = fromRawText<OnboardingStep>(text))
        setCurrentStep(*step);
}

void OnboardingFlow::setCurrentStep(OnboardingStep step)
{
    if (currentStep_ == step)
        return;
    currentStep_ = step;
    emit currentStepChanged();
}

void OnboardingFlow::advance()
{
    // The cast needs step values without gaps from welcome to setup. At setup, the last step,
    // nothing happens, so the value cannot run past the enumeration; goBack guards the other end
    // in the same way.
    if (currentStep_ != OnboardingStep::setup)
        setCurrentStep(static_cast<OnboardingStep>(stepIndex() + 1));
}

void OnboardingFlow::goBack()
{
    if (currentStep_ != OnboardingStep::welcome)
        setCurrentStep(static_cast<OnboardingStep>(stepIndex() - 1));
}

// Goes back to the first step only: the chosen folder, recording mode, permissions and download
// state all stay as they are.
void OnboardingFlow::reset()
{
    setCurrentStep(OnboardingStep::welcome);
}

void OnboardingFlow::setScreenRecordingStatus(PermissionStatus status)
{
    if (screenRecordingStatus_ == status)
        return;
    screenRecordingStatus_ = status;
    emit screenRecordingStatusChanged();
}

QString OnboardingFlow::screenRecordingStatusRaw() const
{
    return rawText(screenRecordingStatus_);
}

void OnboardingFlow::setScreenRecordingStatusRaw(const QString& text)
{
    if (auto status = fromRawText<PermissionStatus>(text))
        setScreenRecordingStatus(*status);
}

void OnboardingFlow::setMicrophoneStatus(PermissionStatus status)
{
    if (microphoneStatus_ == status)
        return;
    microphoneStatus_ = status;
    emit microphoneStatusChanged();
}

QString OnboardingFlow::microphoneStatusRaw() const
{
    return rawText(microphoneStatus_);
}

void OnboardingFlow::setMicrophoneStatusRaw(const QString& text)
{
    if (auto status = fromRawText<PermissionStatus>(text))
        setMicrophoneStatus(*status);
}

void OnboardingFlow::setCalendarAuthorized(bool authorized)
{
    if (calendarAuthorized_ == authorized)
        return;
    calendarAuthorized_ = authorized;
    emit calendarAuthorizedChanged();
}

void OnboardingFlow::refreshScreenRecordingStatus(std::function<void()> finished)
{
    // The first lambda uses only the resolver it is given and returns the answer; the second hands
    // it to the setter, which signals only if the status changed. The other permission calls below
    // follow this pattern.
    askResolver<PermissionResolver, PermissionStatus>(background_, this, "OnboardingFlow.screenRecordingStatus",
        permissions_, [](PermissionResolver& resolver) { return resolver.screenRecordingStatus(); },
        [this](PermissionStatus status) { setScreenRecordingStatus(status); }, std::move(finished));
}

void OnboardingFlow::requestScreenRecording(std::function<void()> finished)
{
    // The request itself returns the resulting status, which is stored directly, so no refresh has
    // to follow.
    askResolver<PermissionResolver, PermissionStatus>(background_, this, "OnboardingFlow.requestScreenRecording",
        permissions_, [](PermissionResolver& resolver) { return resolver.requestScreenRecording(); },
        [this](PermissionStatus status) { setScreenRecordingStatus(status); }, std::move(finished));
}

void OnboardingFlow::refreshMicrophoneStatus(std::function<void()> finished)
{
    askResolver<PermissionResolver, PermissionStatus>(background_, this, "OnboardingFlow.microphoneStatus",
        permissions_, [](PermissionResolver& resolver) { return resolver.microphoneStatus(); },
        [this](PermissionStatus status) { setMicrophoneStatus(status); }, std::move(finished));
}

void OnboardingFlow::requestMicrophone(std::function<void()> finished)
{
    askResolver<PermissionResolver, PermissionStatus>(background_, this, "OnboardingFlow.requestMicrophone",
        permissions_, [](PermissionResolver& resolver) { return resolver.requestMicrophone(); },
        [this](PermissionStatus status) { setMicrophoneStatus(status); }, std::move(finished));
}

void OnboardingFlow::refreshCalendarStatus(std::function<void()> finished)
{
    // The status is narrowed to a bool: denied and not yet determined both count as not
    // authorized.
    askResolver<PermissionResolver, bool>(background_, this, "OnboardingFlow.calendarStatus", permissions_,
        [](PermissionResolver& resolver) { return resolver.calendarStatus() == PermissionStatus::granted; },
        [this](bool granted) { publishCalendarAccess(granted); }, std::move(finished));
}

void OnboardingFlow::requestCalendarAccess(std::function<void()> finished)
{
    askResolver<PermissionResolver, bool>(background_, this, "OnboardingFlow.requestCalendarAccess", permissions_,
        [](PermissionResolver& resolver) {
            // Access is requested only while the status is undetermined. If it was granted before,
            // the result is true without a request; if it was denied, the result is false, again
            // without one.
            const PermissionStatus status = resolver.calendarStatus();
            if (status == PermissionStatus::notDetermined)
                return resolver.requestCalendarAccess();
            return status == PermissionStatus::granted;
        },
        [this](bool granted) { publishCalendarAccess(granted); }, std::move(finished));
}

// The flag is set first because countCalendars returns early while calendarAuthorized_ is false. A
// granted answer starts a count even when the flag was already true, so asking again also
// refreshes the number.
void OnboardingFlow::publishCalendarAccess(bool granted)
{
    setCalendarAuthorized(granted);
    if (granted)
        countCalendars();
}

// Starts no count itself; publishCalendarAccess does that on the next granted answer. The signal
// goes out without a comparison, since two std::function values cannot be compared for equality.
void OnboardingFlow::setCalendarSource(std::filesystem::path folder, std::function<int()> countCalendars)
{
    calendarsFolder_ = std::move(folder);
    countCalendars_ = std::move(countCalendars);
    emit calendarsChanged();
}

QString OnboardingFlow::calendarsFolderDisplay() const
{
    return calendarsFolder_.empty() ? QString() : QString::fromStdString(homeAbbreviatedPath(calendarsFolder_.string()));
}

void OnboardingFlow::setCalendarsFound(int count)
{
    if (calendarsFound_ == count)
        return;
    calendarsFound_ = count;
    emit calendarsChanged();
}

void OnboardingFlow::countCalendars()
{
    if (!countCalendars_ || !calendarAuthorized_)
        return;
    // The counting function is copied into the task, so a setCalendarSource call made meanwhile
    // does not replace the one that is running.
    background_.start("OnboardingFlow.countCalendars", [this, count = countCalendars_] {
        const int found = count();
        // The number is stored on the main thread, because setCalendarsFound emits a signal and
        // writes a member that the other methods read without a lock.
        runOnMainThread(this, [this, found] { setCalendarsFound(found); });
    });
}

bool OnboardingFlow::waitForPermissionAnswers(std::chrono::milliseconds timeout)
{
    // Calendar counts run on the same background_, so this waits for them too, not just for
    // permission answers.
    return background_.waitUntilIdle(timeout);
}

QString OnboardingFlow::selectedRecordingModeRaw() const
{
    return rawText(selectedRecordingMode_);
}

void OnboardingFlow::setSelectedRecordingMode(RecordingMode mode)
{
    if (selectedRecordingMode_ == mode)
        return;
    selectedRecordingMode_ = mode;
    emit selectedRecordingModeChanged();
}

void OnboardingFlow::setSelectedRecordingModeRaw(const QString& text)
{
    if (auto mode = fromRawText<RecordingMode>(text))
        setSelectedRecordingMode(*mode);
}

// Stores the folder as given, without testing it; useStorageFolder is the route that checks first.
void OnboardingFlow::setSelectedStorageURL(const std::filesystem::path& folder)
{
    if (selectedStorageURL_ == folder)
        return;
    selectedStorageURL_ = folder;
    emit selectedStorageURLChanged();
}

void OnboardingFlow::setSelectedStoragePath(const QString& path)
{
    // An empty path is ignored, so the earlier choice survives.
    if (!path.isEmpty())
        setSelectedStorageURL(path.toStdString());
}

QString OnboardingFlow::storagePathDisplay() const
{
    return QString::fromStdString(homeAbbreviatedPath(selectedStorageURL_.string()));
}

QString OnboardingFlow::defaultStoragePathDisplay() const
{
    return QString::fromStdString(homeAbbreviatedPath(defaultStorageURL_.string()));
}

// Returns empty text on success and otherwise the sentence to show. After a refusal the earlier
// selection stays in place.
QString OnboardingFlow::useStorageFolder(const std::filesystem::path& folder)
{
    // Tidied before the check, so the path that was tested is exactly the one that gets stored.
    const auto chosen = RecordingsFolder::tidy(folder);
    const std::string reason = RecordingsFolder::unusableReason(chosen);
    if (!reason.empty())
        return QStringLiteral("Vondrel can't save recordings in this folder: ") + QString::fromStdString(reason);
    setSelectedStorageURL(chosen);
    return {};
}

QString OnboardingFlow::chooseStorageFolder(const QUrl& folder)
{
    // A URL that is not a local file goes on as an empty path, so the verdict still comes from
    // useStorageFolder.
    if (!folder.isLocalFile())
        return useStorageFolder({});
    return useStorageFolder(folder.toLocalFile().toStdString());
}

QString OnboardingFlow::selectDefaultStorage()
{
    // The default folder can be unusable as well, so it takes the same check and may return a
    // reason.
    return useStorageFolder(defaultStorageURL_);
}

// Waits until both models have ended, each either downloaded or failed. If transcription failed
// while the summary model is still at 0.4 with no error, aiModelEnded is false and so is the
// result; it can turn true once that download ends.
bool OnboardingFlow::setupFailed() const
{
    const bool transcriptionEnded = isTranscriptionDownloaded_ || transcriptionFailed();
    const bool aiModelEnded = isAIModelDownloaded_ || aiModelFailed();
    return downloadFailed() && transcriptionEnded && aiModelEnded;
}

// Puts the advice together in a fixed order: what Retry does, what Finish anyway does, then after
// the colon one clause for each failed model, and a full stop. If both failed and the summary
// model would not start, the first sentence names the transcription download and the model's
// start, and the two clauses are joined by ", and ".
QString OnboardingFlow::setupFailureAdvice() const
{
    if (!setupFailed())
        return {};
    const bool both = transcriptionFailed() && aiModelFailed();
    // A summary model that is there but would not start is started again, not downloaded.
    const bool starts = aiModelFailed() && aiModelStartFailed_;
    QString advice = both ? (starts ? QStringLiteral("Retry tries the transcription download and the summary model's start again. ")
                                    : QStringLiteral("Retry tries both downloads again. "))
                          : (starts ? QStringLiteral("Retry tries to start the summary model again. ")
                                    : QStringLiteral("Retry tries the failed download again. "));
    advice += both ? QStringLiteral("Finish anyway opens Vondrel without the models: ")
                   : QStringLiteral("Finish anyway opens Vondrel without that model: ");
    if (transcriptionFailed())
        advice += QStringLiteral("the transcription model is downloaded before your first transcription");
    if (both)
        advice += QStringLiteral(", and ");
    // Tested before aiModelFailed(), which also holds in this case; the other way round, a model
    // that is present but would not start would get the advice to download one.
    if (starts)
        advice += QStringLiteral("summaries wait until the model can start (what it needs is said above) or you choose a cloud model in Settings");
    else if (aiModelFailed())
        advice += QStringLiteral("summaries wait until you download a model in the Model Hub or choose a cloud model in Settings");
    return advice + QStringLiteral(".");
}

void OnboardingFlow::setSpeakerModelsAdvice(const QString& advice)
{
    if (speakerModelsAdvice_ == advice)
        return;
    speakerModelsAdvice_ = advice;
    emit speakerModelsAdviceChanged();
}

void OnboardingFlow::setTranscriptionDownloadProgress(double progress)
{
    // The exact comparison only filters out repeats; the smallest real change is signalled. The
    // model setters below share progressChanged, since setupFailed and its advice draw on several
    // of these values together.
    if (transcriptionDownloadProgress_ == progress)
        return;
    transcriptionDownloadProgress_ = progress;
    emit progressChanged();
}

void OnboardingFlow::setAIModelDownloadProgress(double progress)
{
    if (aiModelDownloadProgress_ == progress)
        return;
    aiModelDownloadProgress_ = progress;
    emit progressChanged();
}

// Changes this flag alone: the progress value and the error text keep what they had, so a caller
// that wants them to agree sets them too.
void OnboardingFlow::setTranscriptionDownloaded(bool downloaded)
{
    if (isTranscriptionDownloaded_ == downloaded)
        return;
    isTranscriptionDownloaded_ = downloaded;
    emit progressChanged();
}

void OnboardingFlow::setAIModelDownloaded(bool downloaded)
{
    if (isAIModelDownloaded_ == downloaded)
        return;
    isAIModelDownloaded_ = downloaded;
    emit progressChanged();
}

void OnboardingFlow::setTranscriptionModelError(const QString& error)
{
    if (transcriptionModelError_ == error)
        return;
    transcriptionModelError_ = error;
    emit progressChanged();
}

void OnboardingFlow::setAIModelError(const QString& error)
{
    if (aiModelError_ == error)
        return;
    aiModelError_ = error;
    emit progressChanged();
}

// setupFailureAdvice looks at this flag only when aiModelFailed() holds, so it picks the wording
// and not whether there is a failure. The flag and the error text are set by separate calls that
// each signal, so an observer can run between the two.
void OnboardingFlow::setAIModelStartFailed(bool failed)
{
    if (aiModelStartFailed_ == failed)
        return;
    aiModelStartFailed_ = failed;
    emit progressChanged();
}

} // namespace vondrel
