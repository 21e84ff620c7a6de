#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelCore/tests/AI/CloudStandIn.h"

#include "VondrelCore/AI/AppleMailComposer.h"
#include "VondrelCore/AI/EmailComposingError.h"
#include "VondrelCore/AI/EmailFollowUpFlow.h"
#include "VondrelCore/AI/SystemURLOpener.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <stdexcept>

using namespace vondrel;
using namespace vondrel::test;

namespace {

// An opener that records the URLs and answers as told.
class FakeOpener : public URLOpening {
public:
    bool open(const std::string& url) override
    {
        urls.push_back(url);
        if (failure)
            throw std::runtime_error(*failure);
        return taken;
    }

    std::vector<std::string> urls;
    bool taken = true;
    std::optional<std::string> failure;
};

// The kind and text of the error `call` threw.
template <typename Error>
std::optional<std::pair<typename Error::Kind, std::string>> caught(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& error) {
        return std::pair(error.kind(), std::string(error.what()));
    }
    return std::nullopt;
}

} // namespace

// Takes mailto: URLs in place of a mail client, noting the thread.
class MailtoHandler : public QObject {
    Q_OBJECT
public:
    std::vector<QString> urls;
    std::atomic<bool> onGuiThread = false;

public slots:
    void openMail(const QUrl& url)
    {
        urls.push_back(url.toString(QUrl::FullyEncoded));
        onGuiThread = QThread::currentThread() == qApp->thread();
    }
};

TEST(AppleMailComposer, BuildsTheMailtoURLWithEncodedAddressesAndItems)
{
    const std::pair<EmailDraftPayload, std::string> cases[] = {
        {{{"ana@example.com", "bo@example.com"}, {}, {}, "Follow up", ""}, "mailto:ana@example.com,bo@example.com?subject=Follow%20up"},
        {{}, "mailto:"},
        {{{"ana@example.com"}, {}, {}, "", "Hi Ana,\n\nThanks.\nBo"}, "mailto:ana@example.com?body=Hi%20Ana,%0A%0AThanks.%0ABo"},
        {{{"ana@example.com"}, {}, {}, "Q&A = done? #3", ""}, "mailto:ana@example.com?subject=Q%26A%20%3D%20done%3F%20%233"},
        {{{"a@x.com"}, {"c1@x.com", "c2@x.com"}, {"d@x.com"}, "S", "B"}, "mailto:a@x.com?cc=c1@x.com,c2@x.com&bcc=d@x.com&subject=S&body=B"},
        {{{"ana?cc=eve@evil.example"}, {}, {}, "", ""}, "mailto:ana%3Fcc%3Deve@evil.example"},
        {{{"a&bcc=eve@x.com"}, {}, {"b&c@x.com"}, "", ""}, "mailto:a%26bcc%3Deve@x.com?bcc=b%26c@x.com"},
        {{{}, {}, {}, "", "only a body"}, "mailto:?body=only%20a%20body"},
        {{{}, {}, {}, "Caf\u00e9 100%", ""}, "mailto:?subject=Caf%C3%A9%20100%25"},
    };
    for (const auto& [payload, url] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(AppleMailComposer::mailtoURL(payload), url);
        EXPECT_TRUE(QUrl(QString::fromStdString(url), QUrl::StrictMode).isValid());
    }
}

TEST(AppleMailComposer, ComposeFailsWhenTheOpenerThrowsOrNothingTakesTheURL)
{
    auto opener = std::make_shared<FakeOpener>();
    AppleMailComposer composer(opener);
    const EmailDraftPayload payload{{"ana@example.com"}, {}, {}, "Hi", ""};
    composer.compose(payload);
    EXPECT_EQ(opener->urls, std::vector<std::string>{"mailto:ana@example.com?subject=Hi"});

    using Kind = EmailComposingError::Kind;
    opener->taken = false;
    EXPECT_EQ(caught<EmailComposingError>([&] { composer.compose(payload); }),
        std::pair(Kind::openFailed, std::string("Couldn't open a new e-mail message: No application could open the mailto: link.")));
    opener->failure = "The desktop portal is not running";
    EXPECT_EQ(caught<EmailComposingError>([&] { composer.compose(payload); }),
        std::pair(Kind::openFailed, std::string("Couldn't open a new e-mail message: The desktop portal is not running")));
    EXPECT_EQ(opener->urls.size(), 3u);
}

TEST(EmailComposingError, EveryKindReadsAsASentenceWithItsReason)
{
    const std::tuple<EmailComposingError, std::string, std::string> cases[] = {
        {EmailComposingError::openFailed("no display"), "no display", "Couldn't open a new e-mail message: no display"},
        {EmailComposingError::malformedRecipient("ana@"), "ana@", "\"ana@\" is not an e-mail address."},
        {EmailComposingError::noComposerAvailable(), "", "No mail client is set up to open a new e-mail message."},
    };
    for (const auto& [error, message, text] : cases) {
        SCOPED_TRACE(error.description());
        EXPECT_EQ(error.message(), message);
        EXPECT_EQ(std::string(error.what()), text);
        EXPECT_EQ(std::string(error.what()).find(EmailComposingError::kindNames.rawValue(error.kind())), std::string::npos);
    }
}

TEST(SystemURLOpener, HandsTheURLToTheDesktopOnTheGuiThread)
{
    vondrel::testsupport::application<QGuiApplication>();
    const std::string url = AppleMailComposer::mailtoURL({{"ana@example.com"}, {}, {}, "Budget", "Line 1\nLine 2"});

    // Nothing on the offscreen desktop takes a mailto: URL.
    EXPECT_FALSE(SystemURLOpener().open(url));
    AppleMailComposer composer(std::make_shared<SystemURLOpener>());
    EXPECT_EQ(caught<EmailComposingError>([&] { composer.compose({{"ana@example.com"}, {}, {}, "Budget", ""}); })->first,
        EmailComposingError::Kind::openFailed);

    MailtoHandler handler;
    QDesktopServices::setUrlHandler("mailto", &handler, "openMail");
    std::atomic<bool> taken = false;
    platform::Task worker([&] { taken = SystemURLOpener().open(url); });
    while (!worker.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.wait();
    QDesktopServices::unsetUrlHandler("mailto");

    EXPECT_TRUE(taken);
    ASSERT_EQ(handler.urls.size(), 1u);
    EXPECT_EQ(handler.urls.front().toStdString(), url);
    EXPECT_TRUE(handler.onGuiThread);
}

namespace {

class EmailFollowUpFlowTest : public ::testing::Test {
protected:
    EmailFollowUpFlow flow(std::optional<ToneProfile> profile = std::nullopt)
    {
        return EmailFollowUpFlow(draftService, std::make_shared<AppleMailComposer>(opener), std::move(profile));
    }

    // The style line of the last request's system prompt.
    std::string styleLine() const
    {
        const std::string system = api.lastBody().at("system").at(0).at("text");
        const size_t start = system.find("Style profile:");
        return system.substr(start, system.find('\n', start) - start);
    }

    const EmailFollowUpFlow::MeetingContext meeting{
        "Budget review", {"ana@example.com", "bo@example.com"}, "[00:00] Ana: We ship on Friday.", "- ship Friday"};
    AnthropicStandIn api;
    std::shared_ptr<EmailDraftService> draftService = std::make_shared<EmailDraftService>(std::make_shared<ClaudeClient>(
        ClaudeClient::Configuration{"sk-ant-api03-k", "https://api.anthropic.com", "2023-06-01"}, ClaudeModel::haiku45));
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
};

} // namespace

TEST_F(EmailFollowUpFlowTest, DraftsInTheCachedStyleAndHandsTheDraftToTheMailClient)
{
    api.reply({200, AnthropicStandIn::textReply("Subject: Budget follow-up\r\nHi Ana and Bo,\n\nWe ship Friday.\n")});
    auto followUp = flow();
    EXPECT_EQ(followUp.toneProfile(), std::nullopt);
    const auto result = followUp.draftAndCompose(meeting);
    EXPECT_EQ(result, (EmailFollowUpFlow::Result{"Budget follow-up", "Hi Ana and Bo,\n\nWe ship Friday.", meeting.attendeeEmails}));
    EXPECT_EQ(opener->urls, std::vector<std::string>{"mailto:ana@example.com,bo@example.com?subject=Budget%20follow-up"
                                                     "&body=Hi%20Ana%20and%20Bo,%0A%0AWe%20ship%20Friday."});
    EXPECT_EQ(styleLine(), "Style profile: ");
    EXPECT_EQ(api.lastBody().at("model"), "claude-sonnet-4-6");

    ToneProfile profile;
    profile.description = "User writes concise sentences, uses a formal tone.";
    followUp.updateToneProfile(profile);
    EXPECT_EQ(followUp.toneProfile(), profile);
    followUp.draftAndCompose(meeting);
    EXPECT_EQ(styleLine(), "Style profile: User writes concise sentences, uses a formal tone.");
}

TEST_F(EmailFollowUpFlowTest, EachFailingStepHasItsOwnError)
{
    using Kind = EmailFollowUpFlow::Error::Kind;
    ToneProfile profile;
    profile.description = "Brief.";
    auto followUp = flow(profile);

    auto noOne = meeting;
    noOne.attendeeEmails.clear();
    noOne.transcript = std::string(5000, 'x');
    EXPECT_EQ(caught<EmailFollowUpFlow::Error>([&] { followUp.draftAndCompose(noOne); }), std::pair(Kind::noAttendees, std::string("noAttendees")));
    EXPECT_EQ(api.requestCount(), 0u);

    api.reply({500, "Internal error"});
    EXPECT_EQ(caught<EmailFollowUpFlow::Error>([&] { followUp.draftAndCompose(meeting); }),
        std::pair(Kind::draftFailed, std::string("HTTP 500: Internal error")));
    EXPECT_TRUE(opener->urls.empty());

    api.reply({200, AnthropicStandIn::textReply("Subject: Hi\nBody")});
    opener->failure = "The desktop portal is not running";
    EXPECT_EQ(caught<EmailFollowUpFlow::Error>([&] { followUp.draftAndCompose(meeting); }),
        std::pair(Kind::composeFailed, std::string("Couldn't open a new e-mail message: The desktop portal is not running")));
    opener->failure.reset();
    opener->taken = false;
    EXPECT_EQ(caught<EmailFollowUpFlow::Error>([&] { followUp.draftAndCompose(meeting); }),
        std::pair(Kind::composeFailed, std::string("Couldn't open a new e-mail message: No application could open the mailto: link.")));

    auto noKey = EmailFollowUpFlow(std::make_shared<EmailDraftService>(std::make_shared<ClaudeClient>(
                                       ClaudeClient::Configuration{"", "https://api.anthropic.com", "2023-06-01"}, ClaudeModel::sonnet46)),
        std::make_shared<AppleMailComposer>(opener));
    EXPECT_EQ(caught<EmailFollowUpFlow::Error>([&] { noKey.draftAndCompose(meeting); }),
        std::pair(Kind::draftFailed, std::string("ANTHROPIC_API_KEY not set")));
}

#include "MailHandOffTests.moc"
