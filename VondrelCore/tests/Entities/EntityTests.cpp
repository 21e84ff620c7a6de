/*
 * Exercises the persistent entities against an in-memory store, from unattached objects through
 * insertion, change and deletion. Objects are built without a context, joined by relationships,
 * and then inserted, which brings the objects they refer to along. The tests then look at the same
 * data both through the handles they still hold and through fetches, since the two must agree.
 * Further tests cover identity, rollback, refusal of foreign objects, change observation, and the
 * schema descriptions behind the entities.
 */
#include "Platform/SQLite/SQLiteDatabase.h"
#include "VondrelCore/Entities/Company.h"
#include "VondrelCore/Entities/Folder.h"
#include "VondrelCore/Entities/Note.h"
#include "VondrelCore/Entities/Person.h"
#include "VondrelCore/Entities/Recording.h"
#include "VondrelCore/Entities/Speaker.h"
#include "VondrelCore/Entities/Tag.h"
#include "VondrelCore/Entities/Template.h"
#include "VondrelCore/Entities/Transcript.h"
#include "VondrelCore/Entities/TranscriptSegment.h"
#include "VondrelCore/Entities/VondrelModelContainer.h"
#include "VondrelCore/Persistence/ModelStoreError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

using namespace vondrel;
using platform::Uuid;

namespace {

// Fixed times keep the date comparisons independent of the clock.
platform::Date at(double secondsSince2001) { return platform::dateFromSecondsSinceReferenceDate(secondsSince2001); }

// The recording belongs to no context until a test inserts it, and has neither note nor
// transcript.
std::shared_ptr<Recording> makeRecording(const std::string& title = "Standup")
{
    return std::make_shared<Recording>(Uuid::random(), title, at(700000000), 65.5, std::nullopt,
        RecordingSource::iosMic, RecordingStatus::ready);
}

std::shared_ptr<TranscriptSegment> makeSegment(double start)
{
    return std::make_shared<TranscriptSegment>(Uuid::random(), start, start + 1, "words", 0.9, 0);
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty store. The
// container must be declared before the context, because members are initialized in declaration
// order and the reference is taken from it.
class Entities : public ::testing::Test {
protected:
    std::shared_ptr<ModelContainer> container = VondrelModelContainer::makeInMemoryContainer();
    ModelContext& context = container->mainContext();
};

} // namespace

TEST_F(Entities, NewObjectsStartWithTheirInitialValues)
{
    const auto recording = makeRecording();
    EXPECT_EQ(recording->transcript(), nullptr);
    EXPECT_EQ(recording->note(), nullptr);
    EXPECT_EQ(recording->audioFileURL(), std::nullopt);

    const auto note = std::make_shared<Note>(Uuid::random(), "raw", std::nullopt, nullptr);
    EXPECT_EQ(note->recording(), nullptr);
    EXPECT_EQ(note->noteTemplate(), nullptr);

    // Runs once without a language and once with one, since an absent value must stay absent.
    for (const auto& language : {std::optional<std::string>{}, std::optional<std::string>{"de"}}) {
        const auto transcript = std::make_shared<Transcript>(Uuid::random(), language);
        EXPECT_EQ(transcript->language(), language);
        EXPECT_EQ(transcript->enhancedAt(), std::nullopt);
        EXPECT_TRUE(transcript->segments().empty());
        EXPECT_EQ(transcript->recording(), nullptr);
    }
    EXPECT_EQ(makeSegment(0)->transcript(), nullptr);
}

TEST_F(Entities, AttributesReadBackExactlyBeforeAndAfterStoring)
{
    const Uuid personID = Uuid::random();
    auto withoutDomain = std::make_shared<Company>(Uuid::random(), "Acme", std::nullopt);
    // An empty domain and no domain are different values and must not merge into one on the way
    // through the store.
    auto emptyDomain = std::make_shared<Company>(Uuid::random(), "Initech", "");
    auto person
        = std::make_shared<Person>(personID, "Zoë \"Z\" O'Neil", std::nullopt, std::vector<std::string>{}, emptyDomain);
    // The values are chosen to be awkward: a quarter second in the date, NaN as duration, and a
    // path with a space and a non-ASCII letter.
    auto recording = std::make_shared<Recording>(Uuid::random(), "Q3 / planning", at(700000000.25), std::nan(""),
        std::filesystem::path("/tmp/a b/é.wav"), RecordingSource::iosPhoneCall,
        RecordingStatus::incomplete);
    auto speaker = std::make_shared<Speaker>(Uuid::random(), "Me", "#E85D4D", true);

    // Run once on unattached objects and once after insertion, on the same handles, so that moving
    // the values into the store must not change what the getters return.
    auto check = [&] {
        EXPECT_EQ(withoutDomain->domain(), std::nullopt);
        EXPECT_EQ(emptyDomain->domain(), std::optional<std::string>(""));
        EXPECT_EQ(person->name(), "Zoë \"Z\" O'Neil");
        EXPECT_EQ(person->id(), personID);
        EXPECT_EQ(person->email(), std::nullopt);
        EXPECT_TRUE(person->aliases().empty());
        // Stops the lambda before the next line would dereference a null company.
        ASSERT_NE(person->company(), nullptr);
        EXPECT_EQ(*person->company(), *emptyDomain);
        EXPECT_EQ(recording->title(), "Q3 / planning");
        EXPECT_EQ(recording->startedAt(), at(700000000.25));
        // NaN is unequal even to itself, so EXPECT_EQ could not be used.
        EXPECT_TRUE(std::isnan(recording->duration()));
        EXPECT_EQ(recording->audioFileURL(), std::filesystem::path("/tmp/a b/é.wav"));
        EXPECT_EQ(recording->source(), RecordingSource::iosPhoneCall);
        EXPECT_EQ(recording->status(), RecordingStatus::incomplete);
        EXPECT_TRUE(speaker->isMe());
    };
    check();
    context.insert(withoutDomain);
    context.insert(person); // brings its company along
    context.insert(recording);
    context.insert(speaker);
    // A backing data with a store marks an attached object. The company has one too, although only
    // the person was inserted.
    ASSERT_NE(person->backingData()->store(), nullptr);
    ASSERT_NE(emptyDomain->backingData()->store(), nullptr);
    check();

    person->setAliases({"Zo", "ZO"});
    person->setEmail("zoe@example.com");
    recording->setDuration(12.0);
    EXPECT_EQ(person->aliases(), (std::vector<std::string>{"Zo", "ZO"}));
    EXPECT_EQ(person->email(), std::optional<std::string>("zoe@example.com"));
    // The new duration shows up in a fetch without a separate save step.
    EXPECT_EQ(context.fetch<Recording>().at(0)->duration(), 12.0);
    // One company was inserted directly and the other came in through the person; neither is
    // stored twice.
    EXPECT_EQ(context.fetch<Company>().size(), 2u);
}

TEST_F(Entities, EqualityIsPersistentIdentityNotTheAttributes)
{
    // Both speakers get the same id and the same attributes, so only their persistent identity can
    // tell them apart.
    const Uuid shared = Uuid::random();
    auto first = std::make_shared<Speaker>(shared, "Ada", "red", false);
    auto second = std::make_shared<Speaker>(shared, "Ada", "red", false);
    EXPECT_FALSE(*first == *second);
    EXPECT_TRUE(*first == *first);

    // The hash has to survive changes to the attributes, the id attribute included, or an object
    // already in a hash set could no longer be found.
    const auto hash = first->hashValue();
    first->setLabel("Grace");
    first->setId(Uuid::random());
    EXPECT_EQ(first->hashValue(), hash);

    context.insert(first);
    context.insert(second);
    EXPECT_EQ(first->hashValue(), hash) << "inserting keeps the identity";
    auto fetched = context.fetch<Speaker>();
    ASSERT_EQ(fetched.size(), 2u);
    // This compares pointers: the fetch must return the very handle the test holds, not a second
    // object for the same row.
    EXPECT_EQ(fetched[0], first) << "the store hands back the handle in use";
    EXPECT_EQ(*fetched[1], *second);

    // Hash and Equal look at the objects behind the pointers. fetched[0] is the first speaker
    // again, so three inserts leave two elements.
    std::unordered_set<std::shared_ptr<PersistentModel>, PersistentModel::Hash, PersistentModel::Equal> set;
    set.insert(first);
    set.insert(second);
    set.insert(fetched[0]);
    EXPECT_EQ(set.size(), 2u);

    // Two objects with one id value, of every other entity too, are both stored.
    for (int i = 0; i < 2; ++i) {
        // The second round repeats the id of the first, so a uniqueness rule on the id attribute
        // would make the counts below fail.
        context.insert(std::make_shared<Tag>(shared, "t", "blue"));
        context.insert(std::make_shared<Template>(shared, "n", "p", "s", false));
        context.insert(std::make_shared<Transcript>(shared, std::nullopt));
        context.insert(std::make_shared<TranscriptSegment>(shared, 0, 1, "x", 1, 0));
    }
    for (const char* entity : {"Tag", "Template", "Transcript", "TranscriptSegment"}) {
        auto objects = context.fetchAll(entity);
        ASSERT_EQ(objects.size(), 2u) << entity;
        EXPECT_FALSE(*objects[0] == *objects[1]) << entity;
    }
}

TEST_F(Entities, HandlesMadeFromOneBackingDataAreTheSameObject)
{
    auto recording = makeRecording();
    context.insert(recording);
    // A second handle on the same backing data holds no values of its own, so a title set through
    // it is seen by the first.
    Recording other(recording->backingData());
    EXPECT_TRUE(other == *recording);
    other.setTitle("Renamed");
    EXPECT_EQ(recording->title(), "Renamed");
    // The backing data belongs to a Recording, and wrapping it as another entity must throw.
    EXPECT_THROW(Note{recording->backingData()}, std::invalid_argument);
}

TEST_F(Entities, DeletingARecordingCascadesToItsNoteTranscriptAndSegments)
{
    auto recording = makeRecording();
    auto note = std::make_shared<Note>(Uuid::random(), "notes", "better notes", nullptr);
    auto transcript = std::make_shared<Transcript>(Uuid::random(), "en");
    transcript->setSegments({makeSegment(0), makeSegment(5)});
    recording->setNote(note);
    recording->setTranscript(transcript);
    auto keep = makeRecording("Other");
    context.insert(recording);
    context.insert(keep);
    // Inserting the recording reached the segments two steps away, through the transcript.
    ASSERT_EQ(context.fetch<TranscriptSegment>().size(), 2u);
    EXPECT_EQ(note->recording(), nullptr) << "the other end of the pair is never set";

    // The cascade has to run through two levels: from recording to transcript, and from there to
    // both segments. The unrelated recording must stay.
    context.deleteModel(recording);
    EXPECT_EQ(context.fetch<Recording>(), std::vector{keep});
    EXPECT_TRUE(context.fetch<Note>().empty());
    EXPECT_TRUE(context.fetch<Transcript>().empty());
    EXPECT_TRUE(context.fetch<TranscriptSegment>().empty());
    // Handles of deleted objects keep their attributes and lead nowhere.
    EXPECT_EQ(note->rawNotes(), "notes");
    // The relationship now reads as null, while plain attributes such as rawNotes keep their last
    // value.
    EXPECT_EQ(recording->note(), nullptr);
    EXPECT_EQ(recording->backingData()->store(), nullptr);
}

TEST_F(Entities, DeletingATranscriptOrASegmentFollowsTheirRules)
{
    auto transcript = std::make_shared<Transcript>(Uuid::random(), std::nullopt);
    auto first = makeSegment(0);
    auto second = makeSegment(3);
    transcript->setSegments({first, second});
    // Both ends are set by hand, because setting one does not set the other. Together with the
    // recording below this gives reference cycles that insertion has to get through.
    second->setTranscript(transcript);
    auto recording = makeRecording();
    recording->setTranscript(transcript);
    transcript->setRecording(recording);
    context.insert(recording);

    // Deleting a segment takes it out of the transcript's list but does not travel up to the
    // transcript.
    context.deleteModel(first);
    EXPECT_EQ(transcript->segments(), std::vector{second});
    EXPECT_EQ(context.fetch<Transcript>().size(), 1u);

    // Segments go with their transcript, but the recording stays and its reference is cleared.
    context.deleteModel(transcript);
    EXPECT_TRUE(context.fetch<TranscriptSegment>().empty());
    EXPECT_EQ(context.fetch<Recording>().size(), 1u) << "Transcript.recording does not cascade";
    EXPECT_EQ(recording->transcript(), nullptr);
}

TEST_F(Entities, DefaultRuleDeletesNothingAndLeavesNoReferenceBehind)
{
    auto company = std::make_shared<Company>(Uuid::random(), "Acme", "acme.test");
    auto person = std::make_shared<Person>(Uuid::random(), "Ada", std::nullopt, std::vector<std::string>{"A"}, company);
    auto notesTemplate = std::make_shared<Template>(Uuid::random(), "1:1", "prompt", "## Notes", true);
    auto note = std::make_shared<Note>(Uuid::random(), "raw", std::nullopt, notesTemplate);
    auto parent = std::make_shared<Folder>(Uuid::random(), "Work", nullptr);
    auto child = std::make_shared<Folder>(Uuid::random(), "Clients", parent);
    // Only the referring objects are inserted; company, template and parent folder follow through
    // their relationships, which is what makes them deletable below.
    for (const std::shared_ptr<PersistentModel>& model :
        std::vector<std::shared_ptr<PersistentModel>>{person, note, child})
        context.insert(model);

    context.deleteModel(company);
    context.deleteModel(notesTemplate);
    context.deleteModel(parent);

    EXPECT_EQ(context.fetch<Person>(), std::vector{person});
    EXPECT_EQ(context.fetch<Note>(), std::vector{note});
    EXPECT_EQ(context.fetch<Folder>(), std::vector{child});
    // The references must become null and not point to a deleted object.
    EXPECT_EQ(person->company(), nullptr);
    EXPECT_EQ(note->noteTemplate(), nullptr);
    EXPECT_EQ(child->parentFolder(), nullptr);
    // Clearing the company must leave the person's other attributes alone.
    EXPECT_EQ(person->aliases(), std::vector<std::string>{"A"});
}

TEST_F(Entities, AFailedTransactionLeavesStoreAndHandlesAsTheyWere)
{
    auto recording = makeRecording();
    recording->setNote(std::make_shared<Note>(Uuid::random(), "n", std::nullopt, nullptr));
    // The exception passes through transaction to the caller, after the insertion of both the
    // recording and its note has been undone.
    EXPECT_THROW(context.transaction([&] {
        context.insert(recording);
        throw std::runtime_error("abandon");
    }),
        std::runtime_error);
    EXPECT_TRUE(context.fetch<Recording>().empty());
    EXPECT_TRUE(context.fetch<Note>().empty());
    // The handle is unattached again, so its values must come from memory and not from the store.
    EXPECT_EQ(recording->backingData()->store(), nullptr);
    ASSERT_NE(recording->note(), nullptr) << "the unattached values are back";

    // Inserting the same handle again shows that the rollback left it fully usable, with the note
    // still joined to it.
    context.insert(recording);
    auto stored = context.fetch<Recording>();
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_NE(stored[0]->note(), nullptr);
    EXPECT_EQ(stored[0]->note()->rawNotes(), "n");
}

TEST_F(Entities, ObjectsOfAnotherStoreAreRefused)
{
    auto other = VondrelModelContainer::makeInMemoryContainer();
    auto company = std::make_shared<Company>(Uuid::random(), "Acme", std::nullopt);
    other->mainContext().insert(company);
    // An object already attached to one store cannot be inserted into another.
    EXPECT_THROW(context.insert(company), ModelStoreError);
    auto person = std::make_shared<Person>(Uuid::random(), "Ada", std::nullopt, std::vector<std::string>{}, nullptr);
    context.insert(person);
    // The person is attached here, so the foreign company is refused on assignment, and the old
    // value, null, remains.
    EXPECT_THROW(person->setCompany(company), ModelStoreError);
    EXPECT_EQ(person->company(), nullptr);
    EXPECT_THROW(context.fetchAll("Nothing"), ModelStoreError);
}

TEST_F(Entities, ReadsAndWritesReachObservers)
{
    auto recording = makeRecording();
    context.insert(recording);

    int changes = 0;
    std::string seenTitle;
    // The first function is run to record which properties it reads; the second is called when one
    // of those changes.
    withObservationTracking([&] { seenTitle = recording->title(); }, [&] { ++changes; });
    EXPECT_EQ(seenTitle, "Standup");
    recording->setDuration(3);
    EXPECT_EQ(changes, 0) << "duration was not read";
    recording->setTitle("One");
    // The scope was used up by the change to "One", so this second change is not counted.
    recording->setTitle("Two");
    EXPECT_EQ(changes, 1) << "a tracking scope fires once";

    std::vector<std::string> events;
    // The first handler runs before the change and the second after it. Each reads the title
    // itself, so the events show the old value and then the new one.
    auto observation = recording->observationRegistrar().observe(
        "title", [&](std::string_view) { events.push_back("will:" + recording->title()); },
        [&](std::string_view) { events.push_back("did:" + recording->title()); });
    // Editing in place must report a single pair, "Two" then "Two!", just as replacing the whole
    // value does.
    recording->modify(Recording::Keys::title, [](std::string& title) { title += "!"; });
    recording->setValue(Recording::Keys::title, std::string("Three"));
    EXPECT_EQ(events, (std::vector<std::string>{"will:Two", "did:Two!", "will:Two!", "did:Three"}));
    observation.cancel();
    recording->setTitle("Four");
    // Two changes gave four events; the change after cancel adds none.
    EXPECT_EQ(events.size(), 4u);
    EXPECT_EQ(recording->value(Recording::Keys::title), "Four");
}

TEST(RecordingStatus, BuildsOnlyFromExactRawValues)
{
    EXPECT_EQ(platform::fromRawValue<RecordingStatus>("ready"), RecordingStatus::ready);
    // Case matters, and an unknown or empty string gives no value instead of an error.
    for (const char* bad : {"Ready", "READY", "", "done"})
        EXPECT_EQ(platform::fromRawValue<RecordingStatus>(bad), std::nullopt) << bad;
    const platform::Json json = RecordingStatus::incomplete;
    EXPECT_EQ(json.dump(), "\"incomplete\"");
    EXPECT_EQ(json.get<RecordingStatus>(), RecordingStatus::incomplete);
    // Decoding from JSON is stricter in form: the same bad string throws here, where fromRawValue
    // returns nullopt.
    EXPECT_THROW(platform::Json("Ready").get<RecordingStatus>(), platform::JsonError);
}

// Compares each entity's description with a hand-written list, so adding, renaming or reordering a
// property means changing the list here too.
TEST(EntitySchema, DescriptorsFollowTheDeclarationsAndOnlyCascadesCarryMetadata)
{
    struct Expected {
        const EntityDescription& entity;
        std::vector<std::string> names;
        std::vector<std::string> withMetadata;
    };
    // Names are those of the schema, which can differ from the accessors: the note's "template" is
    // read through noteTemplate(), as template is a C++ keyword.
    const Expected expected[] = {
        {Recording::entityDescription(),
            {"id", "title", "startedAt", "duration", "audioFileURL", "source", "status", "transcript", "note"},
            {"transcript", "note"}},
        {Transcript::entityDescription(), {"id", "language", "enhancedAt", "segments", "recording"}, {"segments"}},
        {TranscriptSegment::entityDescription(),
            {"id", "startSec", "endSec", "text", "confidence", "speakerLocalID", "transcript"},
            {}},
        {Speaker::entityDescription(), {"id", "label", "color", "isMe"}, {}},
        {Note::entityDescription(), {"id", "rawNotes", "enhancedNotes", "template", "recording"}, {}},
        {Template::entityDescription(), {"id", "name", "prompt", "structure", "isCustom"}, {}},
        {Folder::entityDescription(), {"id", "name", "parentFolder"}, {}},
        {Tag::entityDescription(), {"id", "name", "color"}, {}},
        {Person::entityDescription(), {"id", "name", "email", "aliases", "company"}, {}},
        {Company::entityDescription(), {"id", "name", "domain"}, {}},
    };
    for (const auto& e : expected) {
        std::vector<std::string> names;
        std::vector<std::string> withMetadata;
        for (size_t i = 0; i < e.entity.properties.size(); ++i) {
            const auto& property = e.entity.properties[i];
            names.push_back(property.name);
            // The index in the key path must equal the property's position in the list, so the
            // order of declaration matters.
            EXPECT_EQ(property.keyPath.index, i);
            EXPECT_EQ(property.keyPath.propertyName, property.name);
            if (property.metadata) {
                withMetadata.push_back(property.name);
                // A default-built descriptor already means cascade with no inverse, as the next
                // two checks spell out.
                EXPECT_EQ(*property.metadata, RelationshipDescriptor{}) << property.name;
                EXPECT_EQ(property.metadata->deleteRule, DeleteRule::cascade);
                EXPECT_EQ(property.metadata->inverse, std::nullopt);
            }
            // The segments list of a transcript is the one property with a default value; an
            // entity property that gains one fails here.
            const bool isSegments = e.entity.name == "Transcript" && property.name == "segments";
            EXPECT_EQ(property.defaultValue.has_value(), isSegments) << e.entity.name << "." << property.name;
        }
        EXPECT_EQ(names, e.names) << e.entity.name;
        EXPECT_EQ(withMetadata, e.withMetadata) << e.entity.name;
    }
    // The counts match the name lists above: nine properties for Recording and three for Company.
    EXPECT_EQ(Recording::schemaMetadata().size(), 9u);
    EXPECT_EQ(Company::schemaMetadata().size(), 3u);
}
