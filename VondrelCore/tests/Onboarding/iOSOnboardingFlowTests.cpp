/*
 * Drives the phone's onboarding flow with a stubbed permission resolver and scripted account
 * answers, so no real device or account is asked. Some tests set the flow's state directly and
 * read canAdvance. Others start a request, turn the event loop until the answer has arrived, and
 * then read what the flow published. Answers come asynchronously, so each expectation about one
 * has to follow its wait.
 */
#include "VondrelCore/Onboarding/OnboardingOptions.h"
#include "VondrelCore/Onboarding/StubiOSPermissionResolver.h"
#include "VondrelCore/Onboarding/iOSOnboardingFlow.h"
#include "VondrelCore/Testing/TestApplication.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>

using namespace vondrel;

namespace {

// An upper limit only: a wait ends as soon as its condition holds.
constexpr auto kPhoneWait = std::chrono::seconds(10);

// Answers from a script, one per question; an empty answer throws.
class ScriptedAccounts : public CloudKitSync::AccountResolver {
public:
    void push(std::optional<CKAccountStatus> answer)
    {
        // The lock lets a test queue answers on one thread while a check takes them on another.
        std::lock_guard lock(mutex_);
        answers_.push_back(answer);
    }
    CKAccountStatus accountStatus() override
    {
        std::lock_guard lock(mutex_);
        // The queue must not be empty here, so a test pushes one answer for each check it starts.
        const auto answer = answers_.front();
        answers_.pop_front();
        // The answer has already been removed, so a failing check uses up its place in the script
        // like any other.
        if (!answer)
            throw std::runtime_error("the account service is unreachable");
        return *answer;
    }

private:
    std::mutex mutex_;
    std::deque<std::optional<CKAccountStatus>> answers_;
};

// Both permissions start undecided, and the microphone's answer is the one a test can choose. Each
// call makes a new resolver, so tests share no permission state.
std::shared_ptr<StubiOSPermissionResolver> phoneStub(iOSPermissionStatus requestMicrophoneResult = iOSPermissionStatus::granted)
{
    return std::make_shared<StubiOSPermissionResolver>(iOSPermissionStatus::notDetermined,
        iOSPermissionStatus::notDetermined, false, requestMicrophoneResult, iOSPermissionStatus::granted);
}

void checkAccount(iOSOnboardingFlow& flow)
{
    // The callback writes to this local through a reference, and the wait below keeps the frame
    // alive until it has run. This turns the asynchronous check into one that a test can call in
    // sequence.
    bool finished = false;
    flow.checkICloud([&] { finished = true; });
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return finished; }, kPhoneWait));
}

} // namespace

TEST(iOSOnboardingFlowTest, CanAdvanceFollowsEachStepsCondition)
{
    testsupport::application();
    struct Case {
        iOSOnboardingStep step;
        bool iCloudOK;
        iOSPermissionStatus microphone;
        bool acknowledged;
        bool canAdvance;
    };
    using enum iOSOnboardingStep;
    using S = iOSPermissionStatus;
    // Each step looks at its own condition alone, so the rows set the others against the expected
    // result. For instance, iCloudSync stays blocked with the microphone granted and the calls
    // acknowledged, while welcome advances with nothing in order. The last step never advances, as
    // there is nothing after it.
    const Case cases[] = {
        {welcome, false, S::denied, false, true},
        {iCloudSync, false, S::granted, true, false},
        {iCloudSync, true, S::notDetermined, false, true},
        {microphonePermission, true, S::notDetermined, true, false},
        {microphonePermission, true, S::denied, true, false},
        {microphonePermission, true, S::restricted, true, false},
        {microphonePermission, false, S::granted, false, true},
        {callObserverInfo, true, S::granted, false, false},
        {callObserverInfo, false, S::denied, true, true},
        {complete, true, S::granted, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.step)) + " " + std::string(rawValue(c.microphone)));
        iOSOnboardingFlow flow(phoneStub());
        flow.setCurrentStep(c.step);
        flow.setICloudOK(c.iCloudOK);
        flow.setMicrophoneStatus(c.microphone);
        flow.setCallObserverAcknowledged(c.acknowledged);
        EXPECT_EQ(flow.canAdvance(), c.canAdvance);
        EXPECT_EQ(flow.isComplete(), c.step == complete);
    }
}

TEST(iOSOnboardingFlowTest, StepsMoveOneAtATimeWhateverThePermissions)
{
    testsupport::application();
    iOSOnboardingFlow flow(phoneStub());
    EXPECT_EQ(flow.cloudKit().status().kind, CloudKitSync::Status::Kind::unknown) << "nothing is asked at creation";
    EXPECT_TRUE(flow.canAdvance());
    // Going back from the first step leaves the flow where it is.
    flow.back();
    EXPECT_EQ(flow.currentStepRaw(), "welcome");
    flow.advance();
    EXPECT_FALSE(flow.canAdvance()) << "no account checked yet";
    // The flow is at iCloudSync, so three calls reach complete and the fourth must change nothing.
    // It also shows that advance() does not consult canAdvance(); holding the user at a step is
    // left to the caller.
    for (int i = 0; i < 4; ++i)
        flow.advance();
    EXPECT_EQ(flow.currentStepRaw(), "complete");
    flow.back();
    EXPECT_EQ(flow.currentStep(), iOSOnboardingStep::callObserverInfo);
    // An unknown raw value is ignored and the current step stays.
    flow.setCurrentStepRaw("Welcome");
    EXPECT_EQ(flow.currentStep(), iOSOnboardingStep::callObserverInfo) << "raw values match exactly";
    flow.setCurrentStepRaw("complete");
    EXPECT_EQ(flow.currentStep(), iOSOnboardingStep::complete);
    EXPECT_EQ(OnboardingOptions::iOSOnboardingStep("callObserverInfo").value("title").toString(), "About phone calls");
}

TEST(iOSOnboardingFlowTest, RequestsPublishTheResolversAnswersAndTellTheResolver)
{
    testsupport::application();
    // A new resolver and flow for each result keep one answer from passing for the next.
    for (auto result : {iOSPermissionStatus::denied, iOSPermissionStatus::granted, iOSPermissionStatus::restricted}) {
        SCOPED_TRACE(rawValue(result));
        auto resolver = phoneStub(result);
        iOSOnboardingFlow flow(resolver);
        flow.requestMicrophone();
        ASSERT_TRUE(flow.waitForPermissionAnswers(kPhoneWait));
        EXPECT_EQ(flow.microphoneStatus(), result);
        EXPECT_EQ(resolver->microphoneStatus(), result);
    }

    auto resolver = phoneStub();
    iOSOnboardingFlow flow(resolver);
    int changes = 0;
    // Counts signals rather than reading the value, because the value alone would not show a
    // needless second notification.
    QObject::connect(&flow, &iOSOnboardingFlow::callObserverAcknowledgedChanged, [&] { ++changes; });
    flow.acknowledgeCallObserver();
    ASSERT_TRUE(flow.waitForPermissionAnswers(kPhoneWait));
    EXPECT_TRUE(flow.callObserverAcknowledged());
    EXPECT_TRUE(resolver->callObserverAck);
    flow.acknowledgeCallObserver();
    ASSERT_TRUE(flow.waitForPermissionAnswers(kPhoneWait));
    EXPECT_TRUE(flow.callObserverAcknowledged());
    EXPECT_EQ(changes, 1) << "a second acknowledgement changes nothing";
}

TEST(iOSOnboardingFlowTest, CloudCheckIsOkOnlyForAnAvailableAccountAndCanTurnFalse)
{
    testsupport::application();
    // An empty optional makes the account service throw, which must end as false and still call
    // the completion callback, or checkAccount would time out.
    const std::pair<std::optional<CKAccountStatus>, bool> cases[] = {
        {CKAccountStatus::available, true},
        {CKAccountStatus::noAccount, false},
        {CKAccountStatus::restricted, false},
        {CKAccountStatus::temporarilyUnavailable, false},
        {CKAccountStatus::couldNotDetermine, false},
        {static_cast<CKAccountStatus>(42), false},
        {std::nullopt, false},
    };
    for (const auto& [answer, ok] : cases) {
        // The trace shows -1 for the throwing case, which has no status to print.
        SCOPED_TRACE(answer ? static_cast<int>(*answer) : -1);
        auto accounts = std::make_shared<ScriptedAccounts>();
        accounts->push(answer);
        iOSOnboardingFlow flow(phoneStub(), std::make_shared<CloudKitSync>(accounts));
        // Starts from the opposite of the expected value, so the check itself must set it: true
        // before noAccount, false before available.
        flow.setICloudOK(!ok);
        checkAccount(flow);
        EXPECT_EQ(flow.iCloudOK(), ok);
    }

    // The two answers are taken in order, one by each checkAccount call below.
    auto accounts = std::make_shared<ScriptedAccounts>();
    accounts->push(CKAccountStatus::available);
    accounts->push(CKAccountStatus::noAccount);
    auto cloudKit = std::make_shared<CloudKitSync>(accounts);
    iOSOnboardingFlow flow(phoneStub(), cloudKit);
    flow.setCurrentStep(iOSOnboardingStep::iCloudSync);
    checkAccount(flow);
    EXPECT_TRUE(flow.canAdvance());
    checkAccount(flow);
    EXPECT_FALSE(flow.iCloudOK()) << "a signed-out account after a good one";
    EXPECT_FALSE(flow.canAdvance());
    EXPECT_EQ(&flow.cloudKit(), cloudKit.get()) << "the account status object is shared, not copied";
}
