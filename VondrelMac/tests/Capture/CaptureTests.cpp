/*
 * Checks the parts of audio capture that need no sound server: device symbols and choice,
 * permission answers, and recording names. The permission resolver is tried in two ways, with
 * plain functions for its probes and with a stub calendar source. In both, the tests change what
 * the probe reports after the resolver is built, so it has to ask again at each call.
 */
#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Calendar/StubCalendarSource.h"
#include "VondrelMac/Capture/AudioInputDevice.h"
#include "VondrelMac/Capture/MacPermissionResolver.h"
#include "VondrelMac/Capture/RecordingFileURL.h"

#include <gtest/gtest.h>

using namespace vondrel;

TEST(AudioInputDevice, ChoosesASymbolByTheFirstMatchingWordOfTheName)
{
    // The order of the words decides, not their place in the name: "AirPods via Bluetooth" gets
    // the AirPods symbol. Case is ignored, as the last row shows, and a name without a known word
    // falls back to "mic".
    struct Case {
        const char* name;
        const char* symbol;
    } cases[] = {
        {"AirPods Pro", "airpodspro"},
        {"Bluetooth Headset", "wave.3.right"},
        {"Jabra Headset", "mic"},
        {"USB Audio Interface", "cable.connector"},
        {"MacBook Pro Microphone", "laptopcomputer"},
        {"Built-in Microphone", "laptopcomputer"},
        {"Studio Display Microphone", "mic"},
        {"AirPods via Bluetooth", "airpodspro"},
        {"BUILT-IN AUDIO ANALOG STEREO", "laptopcomputer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ((AudioInputDevice{1, c.name, false}.iconName()), c.symbol) << c.name;
}

TEST(AudioInputDevice, TheChosenDeviceIsTheSelectionOrElseTheDefault)
{
    // Two devices share a name, so the choice has to go by id and by the default flag.
    std::vector<AudioInputDevice> devices = {{3, "Headset", false}, {7, "Headset", true}, {9, "USB", false}};
    EXPECT_EQ(chosenDevice(devices, std::nullopt), devices[1]);
    EXPECT_EQ(chosenDevice(devices, 9u), devices[2]);
    // A selection whose device has gone has no fallback.
    EXPECT_EQ(chosenDevice(devices, 4u), std::nullopt);
    std::vector<AudioInputDevice> noDefault = {{3, "Headset", false}};
    // Without a selection and without a default nothing is chosen; the first device is not taken
    // instead.
    EXPECT_EQ(chosenDevice(noDefault, std::nullopt), std::nullopt);
}

TEST(MacPermissionResolver, DerivesEachStatusFromWhatIsReachable)
{
    bool microphone = false;
    bool monitor = false;
    // The functions are, in order, the microphone probe, the monitor probe, the calendar status
    // and the calendar request. The first two read the locals by reference, so flipping those
    // changes later answers.
    MacPermissionResolver resolver({[&] { return microphone; }, [&] { return monitor; }, {}, {}});
    EXPECT_EQ(resolver.microphoneStatus(), PermissionStatus::denied);
    EXPECT_EQ(resolver.requestMicrophone(), PermissionStatus::denied);
    // A missing monitor reads as not yet determined until it is asked for; the request then turns
    // it into a refusal. A missing microphone is denied from the start.
    EXPECT_EQ(resolver.screenRecordingStatus(), PermissionStatus::notDetermined);
    EXPECT_EQ(resolver.requestScreenRecording(), PermissionStatus::denied);
    EXPECT_EQ(resolver.calendarStatus(), PermissionStatus::notDetermined);
    EXPECT_FALSE(resolver.requestCalendarAccess());

    microphone = monitor = true;
    EXPECT_EQ(resolver.microphoneStatus(), PermissionStatus::granted);
    EXPECT_EQ(resolver.requestMicrophone(), PermissionStatus::granted);
    EXPECT_EQ(resolver.screenRecordingStatus(), PermissionStatus::granted);
    EXPECT_EQ(resolver.requestScreenRecording(), PermissionStatus::granted);

    MacPermissionResolver calendar({{}, {}, [] { return PermissionStatus::restricted; }, [] { return true; }});
    EXPECT_EQ(calendar.calendarStatus(), PermissionStatus::restricted);
    EXPECT_TRUE(calendar.requestCalendarAccess());
    // Nothing is expected of the result; the call just has to return from text that is no address.
    MacPermissionResolver::openSystemSettings("not a settings address");
}

TEST(MacPermissionResolver, CalendarAnswersThroughTheCalendarSource)
{
    const auto source = std::make_shared<StubCalendarSource>(std::vector<CalendarEvent>{}, CalendarAuthorization::notDetermined, false);
    MacPermissionResolver resolver({}, source);
    struct Case {
        CalendarAuthorization authorization;
        PermissionStatus status;
    };
    for (const Case& c : std::vector<Case>{{CalendarAuthorization::notDetermined, PermissionStatus::notDetermined},
                                           {CalendarAuthorization::authorized, PermissionStatus::granted},
                                           {CalendarAuthorization::denied, PermissionStatus::denied},
                                           {CalendarAuthorization::restricted, PermissionStatus::restricted},
                                           {CalendarAuthorization::unknown, PermissionStatus::notDetermined}}) {
        // Changed behind the resolver's back, so a status kept from an earlier pass would fail
        // here.
        source->auth = c.authorization;
        EXPECT_EQ(resolver.calendarStatus(), c.status) << rawValue(c.authorization);
    }
    EXPECT_FALSE(resolver.requestCalendarAccess());
    source->requestResult = true;
    EXPECT_TRUE(resolver.requestCalendarAccess());
    // The stub's result holds either an answer or an exception. The resolver turns the exception
    // into false instead of passing it on.
    source->requestResult = std::make_exception_ptr(std::runtime_error("refused"));
    EXPECT_FALSE(resolver.requestCalendarAccess()) << "a failed request counts as a refusal";
}

TEST(RecordingFileURL, NamesANewRecordingAfterItsStartAndTitle)
{
    platform::testsupport::TemporaryFolder folder;
    auto start = platform::parseIso8601("2024-03-14T09:05:07Z").value();
    // Runs of punctuation and spaces shrink to one hyphen and none is left at the end: "Sync: Q3
    // (Team)" becomes "sync-q3-team".
    auto first = recordingFileURL(folder.path(), "Weekly Sync: Q3 (Team)", start);
    EXPECT_EQ(first, folder / "2024-03-14T09-05-07Z-weekly-sync-q3-team.wav");
    // A taken name is left to the capture source, which numbers the file it creates.
    platform::writeFileAtomically(first, "taken");
    EXPECT_EQ(recordingFileURL(folder.path(), "Weekly Sync: Q3 (Team)", start), first);
    // Nothing of "?!" survives, so the name is the start time alone, without a trailing hyphen.
    EXPECT_EQ(recordingFileURL(folder.path(), "?!", start), folder / "2024-03-14T09-05-07Z.wav");
}
