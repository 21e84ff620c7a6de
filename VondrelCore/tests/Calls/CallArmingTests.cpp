/*
 * Drives the two halves of call-aware recording without real calls: the state machine that prompts
 * for, arms and records a detected call, and the observer that brings call observations to the GUI
 * thread. The state machine gets its events from tables, and its state, its signal count and its
 * derived getters are compared after each one. The observer gets its observations through a mock
 * source from a second thread, so nothing arrives until the test turns the event loop. Calls are
 * told apart by two random UUIDs, of which only the difference matters.
 */
#include "VondrelCore/Calls/CallObserver.h"
#include "VondrelCore/Calls/MockCallObservationSource.h"
#include "VondrelCore/Calls/SpeakerphoneArming.h"
#include "VondrelCore/Testing/TestApplication.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

namespace vondrel {
namespace {

using State = CallRecordingState;

const platform::Uuid callA = platform::Uuid::random();
const platform::Uuid callB = platform::Uuid::random();

TEST(SpeakerphoneArming, TransitionsFollowOneCallAtATime)
{
    enum class Event { detected, arm, dismiss, connected, ended, reset };
    // Only detected, connected and ended pass `call` on. Arm, dismiss and reset act on whatever
    // call the machine holds, so for them the field is just filled in.
    struct Step {
        Event event;
        platform::Uuid call;
        State expected;
    };
    struct Case {
        const char* name;
        bool autoArm;
        State start;
        std::vector<Step> steps;
    };
    // A machine that is armed, recording or finished holds on to its call. Once callA is armed,
    // events for callB change nothing, and a finished callA still blocks callB until reset()
    // brings the machine back to idle.
    const std::vector<Case> cases{
        {"banner, connect ignored, end", false, State::idle(),
            {{Event::detected, callA, State::bannerPrompted(callA)}, {Event::connected, callA, State::bannerPrompted(callA)},
                {Event::ended, callA, State::idle()}}},
        {"banner armed then recorded", false, State::idle(),
            {{Event::detected, callA, State::bannerPrompted(callA)}, {Event::arm, callA, State::armed(callA)},
                {Event::connected, callA, State::recording(callA)}, {Event::ended, callA, State::finished(callA)}}},
        {"banner dismissed", false, State::idle(), {{Event::detected, callA, State::bannerPrompted(callA)},
                                                       {Event::dismiss, callA, State::idle()}}},
        {"auto-armed full call", true, State::idle(),
            {{Event::detected, callA, State::armed(callA)}, {Event::connected, callA, State::recording(callA)},
                {Event::ended, callA, State::finished(callA)}, {Event::reset, callA, State::idle()}}},
        {"armed call ends unrecorded", true, State::idle(),
            {{Event::detected, callA, State::armed(callA)}, {Event::ended, callA, State::idle()}}},
        {"another call never moves an armed one", true, State::idle(),
            {{Event::detected, callA, State::armed(callA)}, {Event::connected, callB, State::armed(callA)},
                {Event::ended, callB, State::armed(callA)}, {Event::detected, callB, State::armed(callA)}}},
        {"a second call while recording or finished is ignored", true, State::idle(),
            {{Event::detected, callA, State::armed(callA)}, {Event::connected, callA, State::recording(callA)},
                {Event::detected, callB, State::recording(callA)}, {Event::ended, callB, State::recording(callA)},
                {Event::ended, callA, State::finished(callA)}, {Event::detected, callB, State::finished(callA)},
                {Event::connected, callA, State::finished(callA)}}},
        {"banner-only events outside the banner", false, State::idle(),
            {{Event::arm, callA, State::idle()}, {Event::dismiss, callA, State::idle()}, {Event::reset, callA, State::idle()}}},
    };
    for (const auto& c : cases) {
        // Each row gets its own machine, so no state carries over. The first preference is the
        // auto-arm choice: true takes a detected call straight to armed, false shows the banner
        // first.
        SpeakerphoneArming arming({c.autoArm, true, 5});
        int changes = 0;
        // The handler runs inside the emitting call, so the counter is up to date as soon as the
        // event method returns and no event loop is needed.
        QObject::connect(&arming, &SpeakerphoneArming::stateChanged, [&] { ++changes; });
        State before = arming.state();
        for (const auto& step : c.steps) {
            const int changesBefore = changes;
            switch (step.event) {
            case Event::detected: arming.callDetected(step.call); break;
            case Event::arm: arming.armFromBanner(); break;
            case Event::dismiss: arming.dismissBanner(); break;
            case Event::connected: arming.callConnected(step.call); break;
            case Event::ended: arming.callEnded(step.call); break;
            case Event::reset: arming.reset(); break;
            }
            EXPECT_EQ(arming.state(), step.expected) << c.name;
            // One announcement per change, none without.
            EXPECT_EQ(changes - changesBefore, step.expected == before ? 0 : 1) << c.name;
            EXPECT_EQ(arming.isShowingBanner(), step.expected.kind == State::Kind::bannerPrompted) << c.name;
            EXPECT_EQ(arming.isRecordingCall(), step.expected.kind == State::Kind::recording) << c.name;
            EXPECT_EQ(arming.currentCallUUID(), step.expected.callUUID) << c.name;
            // The baseline follows the table and not the machine, so after a mismatch the later
            // steps are still judged by what the row says.
            before = step.expected;
        }
    }
}

TEST(SpeakerphoneArming, NewPreferencesApplyToTheNextDetectedCall)
{
    SpeakerphoneArming arming({false, false, 0});
    arming.callDetected(callA);
    // The change comes while callA's banner is up and must not arm it. callA is then ended so that
    // the machine is idle when callB arrives, and only that detection uses the new auto-arm
    // choice.
    arming.setPreferences({true, false, 0});
    EXPECT_EQ(arming.state(), State::bannerPrompted(callA));
    arming.callEnded(callA);
    arming.callDetected(callB);
    EXPECT_EQ(arming.state(), State::armed(callB));
}

TEST(CallObservation, ActiveAndRingingFollowTheFlags)
{
    // The second flag makes a call active unless the third is set too; the fourth does not stop it
    // from being active.
    EXPECT_TRUE((CallObservation{callA, false, true, false, true}.isActive()));
    EXPECT_FALSE((CallObservation{callA, false, true, true, false}.isActive()));
    // With all flags clear the call is ringing in. The first flag alone is enough to take that
    // away.
    EXPECT_TRUE((CallObservation{callA, false, false, false, false}.isIncomingRinging()));
    EXPECT_FALSE((CallObservation{callA, true, false, false, false}.isIncomingRinging()));
}

TEST(CallObserver, DeliveriesFromAnyThreadLandOnTheGuiThreadInOrder)
{
    testsupport::application<QCoreApplication>();
    auto source = std::make_shared<MockCallObservationSource>();
    // Before any handler: nothing happens.
    source->simulate(CallObservation{callB});

    // Constructing the observer starts the source. The observation simulated before this is not
    // replayed: there is no active call now, and it does not turn up in `seen` later.
    CallObserver observer(source);
    EXPECT_TRUE(source->didStart);
    EXPECT_FALSE(source->didStop);
    EXPECT_FALSE(observer.activeCall());

    std::vector<std::optional<CallObservation>> seen;
    bool onGuiThread = true;
    // The handler reads activeCall() during each signal, so `seen` keeps the value that belonged
    // to each delivery and not just the latest one.
    QObject::connect(&observer, &CallObserver::activeCallChanged, [&] {
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        seen.push_back(observer.activeCall());
    });
    const CallObservation ringing{callA, false, false, false, false};
    const CallObservation connected{callA, false, true, false, false};
    // Joining here means all four observations are handed over before the loop turns. The repeated
    // `connected` must arrive twice, as equal observations are not merged, and nullopt reports
    // that no call is left.
    std::thread([&] {
        source->simulate(ringing);
        source->simulate(connected);
        source->simulate(connected);
        source->simulate(std::nullopt);
    }).join();
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return seen.size() == 4; }));
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(seen, (std::vector<std::optional<CallObservation>>{ringing, connected, connected, std::nullopt}));
    // The end of a call does not stop the source; it keeps running while the observer lives.
    EXPECT_FALSE(source->didStop);
}

TEST(CallObserver, WithoutASourceNothingIsEverActive)
{
    testsupport::application<QCoreApplication>();
    CallObserver observer;
    // Turning the loop once gives a queued delivery the chance to show itself before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(observer.activeCall());
}

} // namespace
} // namespace vondrel
