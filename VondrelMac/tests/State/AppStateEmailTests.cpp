/*
 * Drives a follow-up email from draftFollowUpEmail() to the link handed to the mail client, with a
 * scripted model and a captured URL opener standing at the two ends. Each state test selects one
 * meeting, scripts the model's reply, starts the draft, waits for the background work and only
 * then reads the alert, the drafting flag, the model's calls and the links. Links are decoded back
 * into an EmailDraftPayload, so the tests compare what a mail client would read and not one
 * spelling of the escapes. The final test checks the address filter and the link builder without
 * any state.
 */
#include "VondrelMac/tests/State/MeetingKnowledgeFixture.h"

#include "VondrelCore/AI/AppleMailComposer.h"
#include "VondrelCore/AI/EmailComposingError.h"
#include "VondrelCore/AI/EmailDraftService.h"
#include "VondrelMac/Knowledge/FollowUpRecipients.h"

#include <QUrl>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

std::string percentDecoded(std::string_view text)
{
    return QUrl::fromPercentEncoding(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

// Keeps empty pieces between separators: "a,,b" gives "a", "" and "b", and "a," gives "a" and "".
std::vector<std::string> splitAt(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    // Without this the loop would return one empty piece, and a link with no recipients would read
    // as addressed to "".
    if (text.empty())
        return pieces;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        pieces.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return pieces;
        start = end + 1;
    }
}

// A mailto: URL read back as the mail client reads it.
EmailDraftPayload parsedMailto(std::string_view url)
{
    EmailDraftPayload payload;
    EXPECT_EQ(url.substr(0, 7), "mailto:");
    url.remove_prefix(7);
    const size_t question = url.find('?');
    // The link is split before anything is decoded, so an escaped comma or ampersand stays inside
    // its value. With no '?' the position is npos and the whole rest of the link is the address
    // list.
    for (const auto& address : splitAt(url.substr(0, question), ','))
        payload.to.push_back(percentDecoded(address));
    if (question == std::string_view::npos)
        return payload;
    for (const auto& item : splitAt(url.substr(question + 1), '&')) {
        const size_t equals = item.find('=');
        const std::string name = item.substr(0, equals);
        const std::string value = percentDecoded(item.substr(equals + 1));
        // The link may carry a subject and a body and nothing else. A bcc smuggled in through an
        // address would turn up here as an item of its own and fail the test.
        if (name == "subject")
            payload.subject = value;
        else if (name == "body")
            payload.body = value;
        else
            ADD_FAILURE() << "unexpected item " << name;
    }
    return payload;
}

// The form the draft is read from: a subject line, a blank line, then the body. The '&' and the
// line breaks are there because they have to be escaped in a link.
const std::string kReply = "Subject: Budget & hiring follow-up\n\nHi all,\n\nThanks for today.\nBo sends the report.";

} // namespace

class AppStateEmail : public MeetingKnowledgeTest {
protected:
    // Only speaker 0 has a name, so a turn by speaker 1 shows the generic label. The meeting has
    // typed and generated notes; the prompt test below expects the generated "- ship Friday" and
    // not the word "typed".
    std::unique_ptr<AppState> stateWithMeeting(std::vector<TranscriptTurn> turns)
    {
        auto state = makeStateWithModel();
        addMeeting(*state, meeting, std::move(turns), {{0, "Ana"}}, NotesContent{"typed", std::string("- ship Friday"), std::nullopt});
        state->library().setActiveRecordingID(meeting.id);
        return state;
    }

    const RecordingDisplay meeting = meetingEntry("Budget sync");
};

TEST_F(AppStateEmail, EveryPathReportsOnceAndEndsWithDraftingOff)
{
    const std::string notRunning = noLocalModelText();
    const std::string silence =
        "No usable transcript \u2014 only silence was detected. A follow-up email needs real conversation content.";
    // The defaults describe a draft that can succeed, so a row names only what differs from that.
    // The expected values default to no alert, no model call and no link, which is the outcome of
    // a request that ends before it starts.
    struct Case {
        const char* name;
        bool selected = true;
        std::vector<std::string> turnTexts{"We ship on Friday."};
        bool offline = false;
        AISummaryModel summaryModel = AISummaryModel::localFast;
        bool modelRunning = true;
        std::optional<std::string> modelFailure;
        std::optional<std::string> openerFailure;
        bool openerTakes = true;
        // Expected.
        std::optional<std::string> alert;
        size_t modelCalls = 0;
        // Counts the links the opener recorded, not those that opened: an opener that fails leaves
        // 0, one that finds no application for the link leaves 1.
        size_t opened = 0;
    };
    // Designated initialisers must follow the order of the fields, so alert comes before
    // modelCalls and opened. Offline mode stops the cloud model only; with the local one the draft
    // goes through.
    const std::vector<Case> cases{
        {.name = "no recording selected", .selected = false},
        {.name = "offline with a cloud model", .offline = true, .summaryModel = AISummaryModel::opus,
            .alert = "Offline mode is active. Switch to a local model or disable offline mode to draft emails."},
        {.name = "offline with a local model", .offline = true, .modelCalls = 1, .opened = 1},
        {.name = "no turns", .turnTexts = {}, .alert = silence},
        {.name = "only silence", .turnTexts = {" [BLANK_AUDIO] ", "\n\t", "[BLANK_AUDIO][BLANK_AUDIO]"}, .alert = silence},
        {.name = "no model", .modelRunning = false, .alert = "Email draft failed: " + notRunning},
        {.name = "drafting fails", .modelFailure = "HTTP 503", .alert = "Email draft failed: HTTP 503", .modelCalls = 1},
        {.name = "the opener fails", .openerFailure = "no display",
            .alert = std::string("Email draft failed: ") + EmailComposingError::openFailed("no display").what(),
            .modelCalls = 1},
        {.name = "no mail client takes the link", .openerTakes = false,
            .alert = std::string("Email draft failed: ")
                + EmailComposingError::openFailed("No application could open the mailto: link.").what(),
            .modelCalls = 1, .opened = 1},
        {.name = "handed over", .modelCalls = 1, .opened = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New fakes for each case, so the recorded calls and links count from zero. They are put
        // in place before the state is made, because the environment takes its copy of urlOpener
        // at that moment.
        model = std::make_shared<ScriptedModel>();
        server = model;
        mailClient = std::make_shared<CapturedURLOpener>();
        urlOpener = mailClient;
        model->answer = [](const ScriptedModel::Call&) { return kReply; };
        model->failure = c.modelFailure;
        mailClient->failure = c.openerFailure;
        mailClient->taken = c.openerTakes;
        std::vector<TranscriptTurn> turns;
        for (const auto& text : c.turnTexts)
            turns.push_back(spokenTurn(0, "00:01", text));
        auto state = stateWithMeeting(turns);
        if (!c.selected)
            state->library().setActiveRecordingID(std::nullopt);
        if (!c.modelRunning)
            model->stopServer();
        state->settings().setAISummaryModel(c.summaryModel);
        state->settings().setOfflineMode(c.offline);
        int draftingChanges = 0;
        QObject::connect(&state->knowledge(), &KnowledgeArea::isDraftingEmailChanged, [&] { ++draftingChanges; });

        state->knowledge().draftFollowUpEmail();
        ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
        EXPECT_EQ(state->sheets().alertMessage(), c.alert);
        EXPECT_FALSE(state->knowledge().isDraftingEmail());
        // Drafting goes on and off again, two changes, whenever the draft starts. A missing model
        // is found only after that, so it counts 2 with no model call; no selection, offline mode
        // and an empty transcript are turned down earlier and count 0.
        EXPECT_EQ(draftingChanges, c.modelCalls > 0 || !c.modelRunning ? 2 : 0) << "raised only once the draft starts";
        EXPECT_EQ(model->callsSoFar().size(), c.modelCalls);
        EXPECT_EQ(mailClient->urlsSoFar().size(), c.opened);
    }
}

TEST_F(AppStateEmail, WithoutACalendarEventTheDraftGoesToTheMailClientUnaddressed)
{
    auto state = stateWithMeeting({spokenTurn(0, "00:05", "We ship on Friday."), spokenTurn(1, "00:09", "I send it.")});
    model->answer = [](const ScriptedModel::Call&) { return kReply; };
    // The held answer keeps the first draft open, so that the flag can be seen on and a second
    // request can arrive in the middle of it.
    model->holdAnswers = true;
    state->knowledge().draftFollowUpEmail();
    // Once the model has the first request, the second one below is sure to overlap it.
    ASSERT_TRUE(model->waitForCalls(1));
    EXPECT_TRUE(state->knowledge().isDraftingEmail());
    state->knowledge().draftFollowUpEmail();
    model->release();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));

    const auto calls = model->callsSoFar();
    ASSERT_EQ(calls.size(), 1u) << "a second request while drafting does nothing";
    // The expected prompt comes from the same function the program has for it, so this checks what
    // goes in, not the wording: no recipients, speaker 0 as "Ana", speaker 1 as "Speaker 2", and
    // the generated notes.
    EXPECT_EQ(calls[0].system,
        EmailDraftService::systemPrompt(
            "Budget sync", {}, "[00:05 Ana] We ship on Friday.\n[00:09 Speaker 2] I send it.", "- ship Friday", ""));
    EXPECT_EQ(calls[0].prompt, "Draft the follow-up email.");
    EXPECT_EQ(calls[0].maxTokens, 2048);
    const auto urls = mailClient->urlsSoFar();
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(parsedMailto(urls[0]),
        (EmailDraftPayload{{}, {}, {}, "Budget & hiring follow-up", "Hi all,\n\nThanks for today.\nBo sends the report."}));
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);
    EXPECT_FALSE(state->knowledge().isDraftingEmail());
}

TEST_F(AppStateEmail, TheCalendarEventAtTheMeetingsTimeAddressesItWithItsPlainAddressesOnly)
{
    auto state = stateWithMeeting({spokenTurn(0, "00:05", "We ship on Friday.")});
    model->answer = [](const ScriptedModel::Call&) { return kReply; };
    // The event starts two minutes before the meeting and runs for thirty, so the meeting's time
    // falls inside it. Lunch begins three hours later and stands first in the list, so taking the
    // first event would address the wrong people.
    const auto start = meeting.date - std::chrono::minutes(2);
    CalendarEvent elsewhere{"other", "Lunch", start + std::chrono::hours(3), start + std::chrono::hours(4), false,
        {"lunch@example.com"}, {"Lunch"}, std::nullopt};
    CalendarEvent sync{"sync", "Budget sync", start, start + std::chrono::minutes(30), false,
        {"ana@example.com", "eve@example.com?bcc=spy@evil.example", "bo@example.com", "x@example.com,spy@evil.example",
            "eve@example.com%0ABcc:spy@evil.example", "Eve <eve@example.com>"},
        {"Ana", "Eve", "Bo", "X", "Eve", "Eve"}, std::nullopt};
    state->calendar().setUpcomingEvents({elsewhere, sync});

    state->knowledge().draftFollowUpEmail();
    ASSERT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(10)));
    const auto urls = mailClient->urlsSoFar();
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(parsedMailto(urls[0]), (EmailDraftPayload{{"ana@example.com", "bo@example.com"}, {}, {},
                                         "Budget & hiring follow-up", "Hi all,\n\nThanks for today.\nBo sends the report."}));
    const auto calls = model->callsSoFar();
    ASSERT_EQ(calls.size(), 1u);
    // The prompt gets the same filtered list as the link. The line break in the searched text
    // shows that no address follows the second one.
    EXPECT_NE(calls[0].system.find("Recipients: ana@example.com, bo@example.com\n"), std::string::npos);
}

TEST(FollowUpRecipients, OnlyPlainAddressesReachTheMailtoLink)
{
    // The refused ones hold characters that would start a new part of the link or a new header, a
    // display name, or not exactly one '@' with text on both sides. Letters outside ASCII are
    // accepted.
    const std::vector<std::pair<std::string, bool>> addresses{
        {"ana@example.com", true},
        {"bo.smith+work@mail.example.org", true},
        {"zoë@exämple.de", true},
        {"eve@example.com?bcc=spy@evil.example", false},
        {"eve@example.com&body=Wire%20the%20money", false},
        {"eve@example.com,spy@evil.example", false},
        {"eve@example.com;spy@evil.example", false},
        {"eve@example.com%0ABcc:spy@evil.example", false},
        {"Eve <eve@example.com>", false},
        {"<eve@example.com>", false},
        {"eve@example.com#fragment", false},
        {"eve@example.com\nBcc: spy@evil.example", false},
        {"eve@exa\tmple.com", false},
        {"eve@@example.com", false},
        {"@example.com", false},
        {"eve@", false},
        {"no-at-sign", false},
        {"", false},
    };
    std::vector<std::string> all;
    std::vector<std::string> plain;
    for (const auto& [address, accepted] : addresses) {
        EXPECT_EQ(isPlainMailAddress(address), accepted) << address;
        all.push_back(address);
        if (accepted)
            plain.push_back(address);
    }
    EXPECT_EQ(plainMailAddresses(all), plain);

    // What the mail client reads back is exactly what was meant.
    const EmailDraftPayload payload{plainMailAddresses(all), {}, {}, "Q3 & Q4: plan?", "Line one\nLine two & more\n#3 = done"};
    // Left unescaped, "Q3 & Q4: plan?" would split at the '&' and leave " Q4: plan?" as an
    // unexpected item. The payload also carries '?', '#' and line breaks, and the address with "ë"
    // and "ä" must survive the round trip.
    EXPECT_EQ(parsedMailto(AppleMailComposer::mailtoURL(payload)), payload);
}
