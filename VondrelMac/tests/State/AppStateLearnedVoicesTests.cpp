#include "VondrelMac/tests/State/AppStateProcessingFixture.h"

#include "VondrelMac/ContentView/MainWindowRules.h"
#include "VondrelMac/Records/LearnedSpeaker.h"

using platform::Uuid;
// As the diarizer gives them.
using Voices = SpeakerMap<std::vector<float>>;

namespace {

const std::vector<float> anna = {1, 0, 0, 0};
const std::vector<float> annaAgain = {0.95F, 0.3F, 0.05F, 0};
const std::vector<float> bob = {0, 0, 1, 0};
const std::vector<float> bobAgain = {0.05F, 0, 0.97F, 0.2F};
const std::vector<float> carol = {0, 0.2F, 0, 1};

} // namespace

// Meetings of two speakers through the application state, the speaker
// models answering with each speaker's voice, and renames by the user.
class AppStateLearnedVoices : public AppStateProcessing {
protected:
    void SetUp() override
    {
        AppStateProcessing::SetUp();
        zerrantDiarizer = models;
        state = makeState();
        engine->segments = {{0.2, 1.8, "Good morning, everyone.", 0.9}, {2.2, 3.8, "Morning, let us begin.", 0.9}};
        models->turns = {{0, 2, 0}, {2, 4, 1}};
    }

    // A new meeting of speakers 0 and 1, with these voices, or told apart by
    // basic detection when `voices` is none.
    Uuid meeting(const std::optional<Voices>& voices)
    {
        const auto file = recordingsFolder() / (Uuid::random().toString() + ".wav");
        const auto id = recording(4, file);
        models->voices = voices.value_or(Voices{});
        state->processing().setZerrantDiarizerFailed(!voices);
        EXPECT_TRUE(state->processing().transcribeRecording(id, file));
        return id;
    }

    // The user names a speaker of the meeting.
    void rename(const Uuid& id, int64_t speaker, const char* name)
    {
        state->library().setActiveRecordingID(id);
        state->library().beginRenameSpeaker(speaker, QString::fromStdString(TranscriptTurn::speakerLabelFor(speaker)));
        state->library().renameSpeaker(QString::fromUtf8(name));
    }

    SpeakerMap<std::string> names(const Uuid& id) const
    {
        const auto& all = state->library().speakerNamesByRecording();
        const auto found = all.find(id);
        return found == all.end() ? SpeakerMap<std::string>{} : found->second;
    }

    // The people list counts what its filter lists.
    void expectCountsAgree()
    {
        for (const auto& speaker : state->library().learnedSpeakers()) {
            int64_t listed = 0;
            for (const auto& recording : state->library().allRecordings())
                listed += MainWindowRules::recordingHasSpeakerNamed(state->library(), recording.id, speaker.name);
            EXPECT_EQ(speaker.recordingCount, listed) << speaker.name;
        }
    }

    std::shared_ptr<test::FakeZerrantDiarizer> models = std::make_shared<test::FakeZerrantDiarizer>();
};

// A learned name goes to a later meeting's speaker only when the voices
// match, and never to speakers from basic detection.
TEST_F(AppStateLearnedVoices, ALearnedNameGoesOnlyToTheVoiceItWasLearnedFrom)
{
    struct Later {
        std::optional<Voices> voices;
        SpeakerMap<std::string> expected;
    };
    struct Case {
        const char* name;
        // Named by the user: speaker 0 of each of two meetings, speaker 1 too when given.
        std::vector<std::pair<Voices, std::vector<const char*>>> taught;
        std::vector<Later> later;
    };
    const Case cases[] = {
        {"other voices in a later meeting get no name",
            {{{{0, anna}, {1, carol}}, {"Anna Lindqvist"}}, {{{0, annaAgain}, {1, carol}}, {"Anna Lindqvist"}}},
            {{Voices{{0, bob}, {1, carol}}, {}}}},
        {"her voice as the second speaker gets her name",
            {{{{0, anna}, {1, carol}}, {"Anna Lindqvist"}}, {{{0, annaAgain}, {1, carol}}, {"Anna Lindqvist"}}},
            {{Voices{{0, bob}, {1, annaAgain}}, {{1, "Anna Lindqvist"}}}}},
        {"basic detection gets no learned name",
            {{{{0, anna}, {1, carol}}, {"Anna Lindqvist"}}, {{{0, annaAgain}, {1, carol}}, {"Anna Lindqvist"}}},
            {{std::nullopt, {}}}},
        {"two meetings of different voices never share a name",
            {{{{0, anna}, {1, bob}}, {"Anna Lindqvist", "Bob Marsh"}},
                {{{0, annaAgain}, {1, bobAgain}}, {"Anna Lindqvist", "Bob Marsh"}}},
            {{Voices{{0, annaAgain}, {1, carol}}, {{0, "Anna Lindqvist"}}},
                {Voices{{0, bobAgain}, {1, carol}}, {{0, "Bob Marsh"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A library of the row's own.
        state.reset();
        fs::remove(libraryFile());
        state = makeState();
        for (const auto& [voices, given] : c.taught) {
            const auto id = meeting(voices);
            for (size_t speaker = 0; speaker < given.size(); ++speaker)
                rename(id, int64_t(speaker), given[speaker]);
        }
        for (size_t i = 0; i < c.later.size(); ++i)
            EXPECT_EQ(names(meeting(c.later[i].voices)), c.later[i].expected) << "later meeting " << i;
        expectCountsAgree();
    }
}

// A learned speaker from a library file written before voices were kept is
// still listed, and names nobody, whatever the voices.
TEST_F(AppStateLearnedVoices, ALearnedSpeakerWithoutAVoiceNamesNobody)
{
    state->library().setLearnedSpeakers({{"Anna Lindqvist", 5, clock->wallNow()}});
    state->library().save();
    state = restarted();
    ASSERT_EQ(state->library().learnedSpeakers().size(), 1u);
    EXPECT_TRUE(state->library().learnedSpeakers().front().voice.empty());

    EXPECT_EQ(names(meeting(Voices{{0, anna}, {1, bob}})), (SpeakerMap<std::string>{}));
    EXPECT_EQ(state->library().learnedSpeakers().front().recordingCount, 5);
}

// The voices a meeting's speakers were told apart by outlive a restart, so
// that a rename in an older meeting still teaches the voice; a voice the
// file could not hold is none, and the library is still saved.
TEST_F(AppStateLearnedVoices, ARenameAfterARestartStillTeachesTheVoice)
{
    const auto first = meeting(Voices{{0, carol}, {1, anna}});
    const auto second = meeting(Voices{{0, annaAgain}, {1, {1, std::nanf(""), 0, 0}}});
    state->library().save();
    state = restarted();
    EXPECT_EQ(state->library().speakerVoicesByRecording().at(second),
        (SpeakerMap<std::vector<double>>{{0, storedVoice(annaAgain)}}));
    rename(first, 1, "Anna Lindqvist");
    rename(second, 0, "Anna Lindqvist");
    const auto learned = state->library().learnedSpeakers();
    ASSERT_EQ(learned.size(), 1u);
    EXPECT_GT(voiceSimilarity(learned.front().voice, storedVoice(anna)), 0.95);

    EXPECT_EQ(names(meeting(Voices{{0, bob}, {1, anna}})), (SpeakerMap<std::string>{{1, "Anna Lindqvist"}}));
    state->library().save();
    state = restarted();
    EXPECT_EQ(state->library().learnedSpeakers().front().voice, learned.front().voice) << "read back";
}
