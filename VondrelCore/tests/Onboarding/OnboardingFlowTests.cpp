/*
 * Drives the onboarding flow through its steps, permissions, storage choice and model downloads,
 * with scripted resolvers in place of the system's answers. A test hands the flow a resolver,
 * triggers a request or refresh, and then either turns the event loop until a condition holds or
 * waits for the outstanding permission answers before it reads the flow's state. Answers arrive
 * asynchronously, so a value read before such a wait may still be the old one. Counters and a gate
 * in the resolvers show how often they were asked and let a test decide which answer arrives
 * first.
 */
#include "VondrelCore/Onboarding/HomeAbbreviatedPath.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelCore/Onboarding/StubPermissionResolver.h"
#include "VondrelCore/Settings/RecordingsFolder.h"
#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelCore/Threading/MainThread.h"

#include "Platform/Testing/Gate.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QUrl>

#include <atomic>
#include <fstream>

using namespace vondrel;

namespace {

// An upper bound for waiting on permission answers. It is reached when an answer fails to arrive,
// and the ASSERT around the wait then ends the test.
constexpr auto kWait = std::chrono::seconds(10);

// Gives the same account status on each call, so the cloud check depends on nothing outside the
// test.
class FixedResolver : public CloudKitSync::AccountResolver {
public:
    explicit FixedResolver(CKAccountStatus answer)
        : answer_(answer)
    {
    }
    CKAccountStatus accountStatus() override { return answer_; }

private:
    CKAccountStatus answer_;
};

// The stub's answers, counting the calendar requests.
class CountingResolver : public PermissionResolver {
public:
    // The first two values answer the screen recording and microphone status queries, the last two
    // answer the requests for them. Calendar answers are set through the stub's own fields by the
    // tests that need them.
    StubPermissionResolver stub{PermissionStatus::notDetermined, PermissionStatus::notDetermined,
        PermissionStatus::granted, PermissionStatus::granted};
    // Atomic because the flow may ask from another thread than the one on which the test reads the
    // count.
    std::atomic<int> calendarRequests = 0;

    PermissionStatus screenRecordingStatus() override { return stub.screenRecordingStatus(); }
    PermissionStatus requestScreenRecording() override { return stub.requestScreenRecording(); }
    PermissionStatus microphoneStatus() override { return stub.microphoneStatus(); }
    PermissionStatus requestMicrophone() override { return stub.requestMicrophone(); }
    PermissionStatus calendarStatus() override { return stub.calendarStatus(); }
    bool requestCalendarAccess() override
    {
        // Counted before forwarding, so a refused request counts as well.
        ++calendarRequests;
        return stub.requestCalendarAccess();
    }
};

// Answers the first microphone query only once the gate opens, with
// `denied`; later queries at once, with `granted`.
class OutOfOrderResolver : public CountingResolver {
public:
    // Must be held before the first query, otherwise that query passes straight through and
    // nothing is out of order.
    platform::testsupport::Gate gate;
    // Serves two purposes: it picks the answer, and it tells the test that the first query has
    // arrived.
    std::atomic<int> queries = 0;

    PermissionStatus microphoneStatus() override
    {
        // The increment yields the old value, so exactly one caller sees 0 even when two queries
        // overlap. The count already reads 1 while that caller is still waiting at the gate, which
        // is what the test watches for.
        if (queries++ == 0) {
            gate.waitWhileHeld();
            return PermissionStatus::denied;
        }
        return PermissionStatus::granted;
    }
};

// For tests in which the cloud account plays no part: the flow gets a resolver with a fixed answer
// instead of creating its default one.
std::unique_ptr<CloudKitSync> noAccount()
{
    return std::make_unique<CloudKitSync>(std::make_shared<FixedResolver>(CKAccountStatus::noAccount));
}

} // namespace

TEST(OnboardingFlowTest, StartsAtTheFirstStepWithTheDefaultFolderAndResetsToIt)
{
    // The application object has to exist before the flow, which relies on Qt's event loop to
    // deliver its answers.
    testsupport::application();
    OnboardingFlow flow;
    EXPECT_EQ(flow.currentStep(), OnboardingStep::welcome);
    EXPECT_EQ(flow.selectedStorageURL(), RecordingsFolder::defaultLocation());
    EXPECT_EQ(flow.selectedStoragePath(), flow.defaultStoragePath());
    // The last path component is checked by itself as well, since comparing the flow with the
    // default location alone would not notice a change in both.
    EXPECT_EQ(flow.selectedStorageURL().filename(), "Recordings");
    flow.setCurrentStep(OnboardingStep::setup);
    flow.reset();
    EXPECT_EQ(flow.currentStep(), OnboardingStep::welcome);
    EXPECT_TRUE(flow.cloudKit().resolver()) << "a default account resolver when none is given";
}

TEST(OnboardingFlowTest, CloudCheckIsOkExactlyForAnAvailableAccount)
{
    testsupport::application();
    for (const auto& [answer, ok] : {std::pair{CKAccountStatus::available, true}, std::pair{CKAccountStatus::noAccount, false}}) {
        OnboardingFlow flow(std::make_unique<CloudKitSync>(std::make_shared<FixedResolver>(answer)));
        bool finished = false;
        // The check reports through its callback, so the result is read once the loop has run it.
        flow.checkICloud([&] { finished = true; });
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return finished; }));
        EXPECT_EQ(flow.iCloudOK(), ok);
    }
}

TEST(OnboardingFlowTest, StepsMoveOneAtATimeAndStopAtBothEnds)
{
    testsupport::application();
    OnboardingFlow flow(noAccount());
    // Going back from the first step is a no-op, not a wrap to the last one.
    flow.goBack();
    EXPECT_EQ(flow.currentStepRaw(), "welcome");
    // The steps that follow welcome, in order. Four advances from index 0 lead to setup at index
    // 4, where canAdvance turns false and a further advance changes nothing.
    const QString expected[] = {"recordingMode", "storageLocation", "calendarAccess", "setup"};
    for (const QString& step : expected) {
        EXPECT_TRUE(flow.canAdvance()) << "before " << step.toStdString();
        flow.advance();
        EXPECT_EQ(flow.currentStepRaw(), step);
    }
    EXPECT_FALSE(flow.canAdvance());
    flow.advance();
    EXPECT_EQ(flow.currentStepRaw(), "setup");
    EXPECT_EQ(flow.stepIndex(), 4);

    // Choices and download results are set before the reset to show that it moves the step back
    // and leaves the rest alone.
    flow.setSelectedRecordingMode(RecordingMode::transcribeOnly);
    flow.setAIModelDownloadProgress(1);
    flow.setAIModelDownloaded(true);
    flow.goBack();
    EXPECT_EQ(flow.currentStep(), OnboardingStep::calendarAccess);
    flow.reset();
    EXPECT_EQ(flow.currentStep(), OnboardingStep::welcome);
    EXPECT_EQ(flow.selectedRecordingMode(), RecordingMode::transcribeOnly) << "reset keeps the choices";
    EXPECT_TRUE(flow.isAIModelDownloaded());

    // Raw values match by exact case: "Setup" is not "setup" and "Granted" is not "granted". The
    // setters ignore such text, so the earlier state must still be there.
    flow.setCurrentStepRaw("Setup");
    flow.setSelectedRecordingModeRaw("saverecording");
    flow.setMicrophoneStatusRaw("Granted");
    EXPECT_EQ(flow.currentStep(), OnboardingStep::welcome) << "an unknown raw value changes nothing";
    EXPECT_EQ(flow.selectedRecordingMode(), RecordingMode::transcribeOnly);
    EXPECT_EQ(flow.microphoneStatusRaw(), "notDetermined");
}

TEST(OnboardingFlowTest, FinishingNeedsTheLastStepAndBothModels)
{
    testsupport::application();
    struct Case {
        OnboardingStep step;
        bool transcription;
        bool aiModel;
        bool canFinish;
    };
    // One row with everything in place, then three that each lack a single condition: the summary
    // model, the transcription model, and the last step.
    const Case cases[] = {
        {OnboardingStep::setup, true, true, true},
        {OnboardingStep::setup, true, false, false},
        {OnboardingStep::setup, false, true, false},
        {OnboardingStep::calendarAccess, true, true, false},
    };
    for (const auto& c : cases) {
        // A new flow per row keeps flags and signal counts from carrying over.
        OnboardingFlow flow(noAccount());
        int readinessSignals = 0;
        QObject::connect(&flow, &OnboardingFlow::readinessChanged, [&] { ++readinessSignals; });
        flow.setCurrentStep(c.step);
        flow.setTranscriptionDownloaded(c.transcription);
        flow.setAIModelDownloaded(c.aiModel);
        SCOPED_TRACE(std::string(rawValue(c.step)) + " " + std::to_string(c.transcription) + std::to_string(c.aiModel));
        EXPECT_EQ(flow.canFinish(), c.canFinish);
        // Readiness of the models does not depend on the step: in the last row the models are
        // ready and finishing is still refused.
        EXPECT_EQ(flow.modelsReady(), c.transcription && c.aiModel);
        // Each row switches on at least one download flag, so at least one signal is due. The
        // exact number is left open because several setters may emit it.
        EXPECT_GE(readinessSignals, 1) << "bindings on canFinish hear of the change";
    }
}

TEST(OnboardingFlowTest, CalendarAccessIsRequestedOnlyWhileUndetermined)
{
    testsupport::application();
    struct Case {
        PermissionStatus status;
        bool requestResult;
        bool authorized;
        int requests;
    };
    // Once the status is determined, the request result must have no influence. Denied and
    // restricted are therefore paired with a request that would grant, and granted with one that
    // would refuse: an unneeded request would show in the outcome as well as in the count.
    const Case cases[] = {
        {PermissionStatus::notDetermined, true, true, 1},
        {PermissionStatus::notDetermined, false, false, 1},
        {PermissionStatus::denied, true, false, 0},
        {PermissionStatus::restricted, true, false, 0},
        {PermissionStatus::granted, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.status)) + (c.requestResult ? " would grant" : " would refuse"));
        auto resolver = std::make_shared<CountingResolver>();
        resolver->stub.calendar = c.status;
        resolver->stub.requestCalendarResult = c.requestResult;
        OnboardingFlow flow(resolver, noAccount());
        // Starts from the opposite of the expected value, so the check below passes only if the
        // flow really writes the result.
        flow.setCalendarAuthorized(!c.authorized);
        bool finished = false;
        flow.requestCalendarAccess([&] { finished = true; });
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return finished; }));
        EXPECT_EQ(flow.calendarAuthorized(), c.authorized);
        EXPECT_EQ(resolver->calendarRequests, c.requests);
        if (c.requests) {
            // The stub keeps the outcome of a request as its new status, so a later query agrees
            // with what the user answered.
            EXPECT_EQ(resolver->stub.calendar, c.requestResult ? PermissionStatus::granted : PermissionStatus::denied);
        }
    }
}

TEST(OnboardingFlowTest, PermissionRequestsPublishTheResolversAnswers)
{
    testsupport::application();
    // In order: screen recording status, microphone status, then the answers to the requests for
    // each. All but the first differ from the notDetermined a new flow shows for the microphone,
    // which makes the published change visible.
    auto stub = std::make_shared<StubPermissionResolver>(PermissionStatus::notDetermined, PermissionStatus::restricted,
        PermissionStatus::denied, PermissionStatus::granted);
    OnboardingFlow flow(stub, noAccount());
    flow.refreshScreenRecordingStatus();
    flow.refreshMicrophoneStatus();
    ASSERT_TRUE(flow.waitForPermissionAnswers(kWait));
    EXPECT_EQ(flow.screenRecordingStatusRaw(), "notDetermined");
    EXPECT_EQ(flow.microphoneStatusRaw(), "restricted");

    // The same two properties now take the request answers: denied replaces notDetermined, and
    // granted replaces restricted.
    flow.requestScreenRecording();
    flow.requestMicrophone();
    ASSERT_TRUE(flow.waitForPermissionAnswers(kWait));
    EXPECT_EQ(flow.screenRecordingStatus(), PermissionStatus::denied);
    EXPECT_EQ(flow.microphoneStatus(), PermissionStatus::granted);
    EXPECT_EQ(stub->microphoneStatus(), PermissionStatus::granted) << "a request changes what the query answers";

    // Changed behind the flow's back, as when access is given elsewhere. The flow learns of it
    // through the refresh.
    stub->calendar = PermissionStatus::granted;
    flow.refreshCalendarStatus();
    ASSERT_TRUE(flow.waitForPermissionAnswers(kWait));
    EXPECT_TRUE(flow.calendarAuthorized());
}

TEST(OnboardingFlowTest, OverlappingRefreshesEndWithTheAnswerThatArrivedLast)
{
    testsupport::application();
    auto resolver = std::make_shared<OutOfOrderResolver>();
    // Held before the flow exists, so no microphone query can slip past the gate.
    resolver->gate.hold();
    OnboardingFlow flow(resolver, noAccount());
    std::vector<PermissionStatus> published;
    bool offTheGuiThread = false;
    QObject::connect(&flow, &OnboardingFlow::microphoneStatusChanged, [&] {
        // Remembers a single emission from a wrong thread, even if later ones come from the right
        // one.
        offTheGuiThread = offTheGuiThread || !isMainThread();
        published.push_back(flow.microphoneStatus());
    });

    flow.refreshMicrophoneStatus();
    // Makes sure the first refresh is the one stuck at the gate. Starting the second earlier would
    // leave open which of the two queries gets the delayed answer.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return resolver->queries == 1; }));
    flow.refreshMicrophoneStatus();
    // The second answer has to be published while the first is still held. Releasing the gate
    // before this would let the two answers race.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return flow.microphoneStatus() == PermissionStatus::granted; }));
    resolver->gate.release();
    ASSERT_TRUE(flow.waitForPermissionAnswers(kWait));

    EXPECT_EQ(flow.microphoneStatus(), PermissionStatus::denied) << "the slower first answer came last";
    // Both answers are published, in order of arrival and without repeats: granted from the second
    // query, then denied from the first.
    EXPECT_EQ(published, (std::vector{PermissionStatus::granted, PermissionStatus::denied}));
    EXPECT_FALSE(offTheGuiThread);
}

TEST(HomeAbbreviatedPath, OnlyALeadingHomeFollowedByASeparatorOrTheEnd)
{
    // Each row holds the path, the home folder and the text shown. "/home/ann2/x" begins with the
    // characters of "/home/ann", but the next one is "2" and not a separator, so it stays whole. A
    // separator at the end of the home folder makes no difference, and a home of "/" abbreviates
    // nothing, as it would otherwise match any absolute path.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/home/ann/Documents/Vondrel/Recordings", "/home/ann", "~/Documents/Vondrel/Recordings"},
        {"/home/ann2/x", "/home/ann", "/home/ann2/x"},
        {"/media/disk/Recordings", "/home/ann", "/media/disk/Recordings"},
        {"/home/ann", "/home/ann", "~"},
        {"/home/ann/", "/home/ann", "~/"},
        {"/home/ann/x", "/home/ann/", "~/x"},
        {"/backup/home/ann/x", "/home/ann", "/backup/home/ann/x"},
        {"/srv/x", "/", "/srv/x"},
    };
    for (const auto& [path, home, shown] : cases)
        EXPECT_EQ(homeAbbreviatedPath(path, home), shown) << path << " with home " << home;
}

TEST(OnboardingFlowTest, StorageFolderIsCreatedAndCheckedBeforeItIsSelected)
{
    testsupport::application();
    platform::testsupport::TemporaryFolder scratch;
    // Both variables are set before the flow is built, so its default folder and the "~"
    // abbreviation refer to the scratch folder and the real home stays untouched. They must
    // outlive the flow's use of them, which their scope ensures.
    platform::testsupport::ScopedEnvironment home("HOME", scratch.path().string());
    platform::testsupport::ScopedEnvironment documents("XDG_DOCUMENTS_DIR", (scratch.path() / "Docs").string());
    OnboardingFlow flow(noAccount());
    EXPECT_EQ(flow.defaultStoragePathDisplay(), "~/Docs/Vondrel/Recordings");

    const auto chosen = scratch.path() / "meetings" / "2026";
    // An empty result means the folder was accepted; any other text is the message for the user.
    // Neither "meetings" nor "2026" exists yet, so both levels have to be created.
    EXPECT_EQ(flow.chooseStorageFolder(QUrl::fromLocalFile(QString::fromStdString(chosen.string() + "/"))), "");
    EXPECT_TRUE(std::filesystem::is_directory(chosen));
    EXPECT_EQ(flow.selectedStorageURL(), chosen) << "without the trailing separator";
    EXPECT_EQ(flow.storagePathDisplay(), "~/meetings/2026");

    // Permission bits mean nothing to root; a regular file in the way stops everyone.
    std::ofstream(scratch.path() / "file") << "x";
    // "file" is a regular file, so no folder can be created beneath it.
    const QString refused = flow.chooseStorageFolder(QUrl::fromLocalFile(QString::fromStdString((scratch.path() / "file" / "sub").string())));
    EXPECT_TRUE(refused.startsWith("Vondrel can't save recordings in this folder: ")) << refused.toStdString();
    // The message must go on after the fixed prefix.
    EXPECT_GT(refused.size(), QString("Vondrel can't save recordings in this folder: ").size()) << "with a reason";
    EXPECT_EQ(flow.selectedStorageURL(), chosen) << "the previous choice stays";
    // A URL that names no local file is refused with a message too.
    EXPECT_FALSE(flow.chooseStorageFolder(QUrl("https://example.invalid/x")).isEmpty());

    EXPECT_EQ(flow.selectDefaultStorage(), "");
    EXPECT_EQ(flow.selectedStoragePath(), flow.defaultStoragePath());
    // The trailing separator must not turn the default folder into a custom choice.
    EXPECT_EQ(flow.chooseStorageFolder(QUrl::fromLocalFile(flow.defaultStoragePath() + "/")), "");
    EXPECT_EQ(flow.selectedStoragePath(), flow.defaultStoragePath()) << "choosing the default folder is the default";
}

// A row is ready, failed (an error and no flag) or still under way. The
// set-up has failed once a row failed and none is under way any more.
TEST(OnboardingFlowTest, TheSetUpFailsOnlyOnceAFailedDownloadLeavesNothingUnderWay)
{
    testsupport::application();
    // notStarting: the model is there but would not start.
    enum Row { ready, failed, running, notStarting };
    // The two rows of the set-up page and what the flow should conclude from them. Advice is empty
    // as long as the set-up has not failed.
    struct Case {
        Row transcription;
        Row aiModel;
        bool downloadFailed;
        bool setupFailed;
        const char* advice;
    };
    const char* transcriptionAdvice = "Retry tries the failed download again. Finish anyway opens Vondrel without that model: "
                                      "the transcription model is downloaded before your first transcription.";
    const char* summaryAdvice = "Retry tries the failed download again. Finish anyway opens Vondrel without that model: "
                                "summaries wait until you download a model in the Model Hub or choose a cloud model in Settings.";
    // With {failed, running} a download has failed, but the other may still finish, so setupFailed
    // stays false and there is no advice yet. With {failed, ready} nothing is left to wait for,
    // and the advice names the missing model. A model that would not start counts as failed too,
    // but gets its own wording, since downloading it again would not help.
    const Case cases[] = {
        {running, running, false, false, ""},
        {ready, ready, false, false, ""},
        {failed, running, true, false, ""},
        {running, failed, true, false, ""},
        {failed, ready, true, true, transcriptionAdvice},
        {ready, failed, true, true, summaryAdvice},
        {failed, failed, true, true,
            "Retry tries both downloads again. Finish anyway opens Vondrel without the models: the transcription model is "
            "downloaded before your first transcription, and summaries wait until you download a model in the Model Hub or "
            "choose a cloud model in Settings."},
        {ready, notStarting, true, true,
            "Retry tries to start the summary model again. Finish anyway opens Vondrel without that model: summaries wait "
            "until the model can start (what it needs is said above) or you choose a cloud model in Settings."},
        {failed, notStarting, true, true,
            "Retry tries the transcription download and the summary model's start again. Finish anyway opens Vondrel "
            "without the models: the transcription model is downloaded before your first transcription, and summaries "
            "wait until the model can start (what it needs is said above) or you choose a cloud model in Settings."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.transcription) + " " + std::to_string(c.aiModel));
        OnboardingFlow flow(noAccount());
        flow.setCurrentStep(OnboardingStep::setup);
        int readinessSignals = 0;
        QObject::connect(&flow, &OnboardingFlow::readinessChanged, [&] { ++readinessSignals; });
        // Each state is expressed through the flow's separate setters. Running has none of its
        // own: it is what remains when the ready flag is off and the error is empty.
        flow.setTranscriptionDownloaded(c.transcription == ready);
        flow.setTranscriptionModelError(c.transcription == failed ? "The transcription model could not be downloaded." : "");
        flow.setAIModelDownloaded(c.aiModel == ready);
        // notStarting needs this flag in addition to an error text. The error alone would read as
        // a failed download and lead to the wrong advice.
        flow.setAIModelStartFailed(c.aiModel == notStarting);
        flow.setAIModelError(c.aiModel == failed ? "Phi-4 Mini could not be downloaded."
                : c.aiModel == notStarting      ? "Phi-4 Mini is downloaded but could not be started."
                                                : "");
        EXPECT_EQ(flow.downloadFailed(), c.downloadFailed);
        EXPECT_EQ(flow.setupFailed(), c.setupFailed);
        EXPECT_EQ(flow.setupFailureAdvice().toStdString(), c.advice);
        // Rows without a failure are exempt, since {running, running} merely sets values a new
        // flow may already have.
        if (c.downloadFailed) {
            EXPECT_GE(readinessSignals, 1) << "bindings hear of the failure";
        }
    }
}

TEST(OnboardingFlowTest, CalendarsAreCountedOnlyWhileAccessIsGranted)
{
    testsupport::application();
    auto resolver = std::make_shared<CountingResolver>();
    OnboardingFlow flow(resolver, noAccount());
    EXPECT_EQ(flow.calendarsFolderDisplay(), "") << "no folder without a calendar source";
    std::atomic<int> counts = 0;
    std::atomic<int> calendars = 3;
    // The folder is used for display, the callable does the counting. It reads atomics because it
    // may run away from the test's thread.
    flow.setCalendarSource(QDir::homePath().toStdString() + "/.local/share/Vondrel/Calendars", [&] {
        ++counts;
        return calendars.load();
    });
    EXPECT_EQ(flow.calendarsFolderDisplay(), "~/.local/share/Vondrel/Calendars");
    // -1 stands for not counted yet, which keeps it apart from 0, a count that found no calendars.
    EXPECT_EQ(flow.calendarsFound(), -1);

    flow.countCalendars();
    // Waits for anything still pending, so a count started by mistake would have shown up by now.
    ASSERT_TRUE(flow.waitForPermissionAnswers(kWait));
    EXPECT_EQ(counts, 0) << "nothing is read before access is given";

    resolver->stub.calendar = PermissionStatus::notDetermined;
    resolver->stub.requestCalendarResult = true;
    // No call to countCalendars follows: the granted answer starts the count by itself.
    flow.requestCalendarAccess();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return flow.calendarsFound() == 3; }));
    EXPECT_EQ(counts, 1) << "the answer that grants access counts";

    // Dropping to 0 shows that a repeated count replaces the earlier 3.
    calendars = 0;
    flow.countCalendars();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return flow.calendarsFound() == 0; }));

    // A refusal counts nothing.
    resolver->stub.calendar = PermissionStatus::denied;
    flow.refreshCalendarStatus();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !flow.calendarAuthorized(); }));
    // The refusal has been published at this point; this wait also catches a count that might come
    // after it.
    ASSERT_TRUE(flow.waitForPermissionAnswers(kWait));
    // One from the granted request and one from the explicit call, none from the refusal.
    EXPECT_EQ(counts, 2);
}
