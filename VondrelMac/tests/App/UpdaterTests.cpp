/*
 * Checks how a feed of releases becomes the one sentence an updater reports: first parsing and
 * version comparison alone, then an Updater with a fetch function passed in, then one that reads
 * from a local HTTP server. The fixture's check() starts a check and turns the event loop until
 * checkFinished brings some text. The tests call start() on an updater before its first check, and
 * may change the feed address in settings between two checks on the same object.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Net/Testing/LoopbackServer.h"
#include "VondrelMac/Updates/CheckForUpdatesViewModel.h"
#include "VondrelMac/Updates/Updater.h"

using namespace vondrel;
using namespace vondrel::test;

namespace {

// The order and numbers are chosen to catch wrong picks. Taking the first item gives 0.9.0, and so
// does comparing as text, where "9" sorts after "1"; comparing part by part gives 0.10.0. The last
// item has no v:version and must be passed over.
const char* const kFeed = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:v="urn:vondrel:update">
  <channel>
    <title>Vondrel</title>
    <item><title>0.9</title><enclosure url="https://example.invalid/0.9.tar.gz" v:version="0.9.0" length="1"/></item>
    <item><title>0.10</title><enclosure url="https://example.invalid/0.10.tar.gz" v:version="0.10.0" length="1"/></item>
    <item><title>no version</title><enclosure url="https://example.invalid/x.tar.gz" length="1"/></item>
  </channel>
</rss>)";

class UpdaterTest : public AppStateTest {
protected:
    // Returns the text of one finished check. If none arrives before the wait gives up, the
    // failure is recorded and an empty string comes back, so the caller's comparison fails as
    // well.
    QString check(Updater& updater)
    {
        QString message;
        // Connected for this call only: the updater outlives `message`, and
        // a later check must not write into it.
        QObject receiver;
        QObject::connect(&updater, &Updater::checkFinished, &receiver, [&](const QString& m) { message = m; });
        updater.checkForUpdates();
        EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return !message.isEmpty(); }));
        return message;
    }
};

} // namespace

TEST(UpdaterFeed, PicksTheHighestVersionedEnclosure)
{
    const auto latest = Updater::latestEntry(kFeed);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->version, "0.10.0");
    EXPECT_EQ(latest->url, "https://example.invalid/0.10.tar.gz");
    // A well-formed feed without items is an ordinary empty answer, while XML that ends too early
    // is an error and throws.
    EXPECT_EQ(Updater::latestEntry("<rss><channel></channel></rss>"), std::nullopt);
    EXPECT_THROW(Updater::latestEntry("<rss><channel>"), std::runtime_error);

    EXPECT_GT(Updater::compareVersions("0.10.0", "0.9.9"), 0);
    // A missing part counts as zero, so 1.0 and 1.0.0 are the same release.
    EXPECT_EQ(Updater::compareVersions("1.0", "1.0.0"), 0);
    EXPECT_LT(Updater::compareVersions("0.1.0", "0.1.1"), 0);
}

TEST_F(UpdaterTest, ReportsNotConfiguredNewerOrCurrentAndFollowsItsCheckingState)
{
    std::string fetched;
    Updater updater(*settings, "0.1.0", [&](const std::string& url) {
        fetched = url;
        return std::string(kFeed);
    });
    CheckForUpdatesViewModel viewModel(nullptr);
    EXPECT_FALSE(viewModel.canCheckForUpdates());
    updater.start();
    EXPECT_TRUE(updater.canCheckForUpdates());

    EXPECT_EQ(check(updater), "Updates are not configured: no update feed is set.");
    // With no address set, the check must end before the fetch function is called.
    EXPECT_TRUE(fetched.empty());

    // Nothing is contacted at this address, because the fetch function passed in answers with
    // kFeed. The updater exists already, so it has to read the setting at each check.
    settings->setString("vondrel.updateFeedURL", "http://127.0.0.1:1/feed.xml");
    EXPECT_EQ(check(updater), "Vondrel 0.10.0 is available (you have 0.1.0): https://example.invalid/0.10.tar.gz");
    EXPECT_EQ(fetched, "http://127.0.0.1:1/feed.xml");
    EXPECT_TRUE(updater.canCheckForUpdates()) << "checking again once the check is over";

    Updater current(*settings, "0.10.0", [](const std::string&) { return std::string(kFeed); });
    current.start();
    EXPECT_EQ(check(current), "Vondrel 0.10.0 is the newest version.");

    // The text of an exception thrown while fetching ends up behind the fixed opening of the
    // message.
    Updater failing(*settings, "0.1.0", [](const std::string&) -> std::string { throw std::runtime_error("offline"); });
    failing.start();
    EXPECT_EQ(check(failing), "Couldn't check for updates: offline");
}

TEST_F(UpdaterTest, ViewModelMirrorsTheUpdatersFlagFromTheStart)
{
    auto updater = std::make_unique<Updater>(*settings, "0.1.0");
    updater->start();
    CheckForUpdatesViewModel viewModel(nullptr);
    // The updater was started before it is handed over, so the view model can't wait for a change
    // signal and must take the flag's present value here.
    viewModel.setUpdaterController(std::move(updater));
    EXPECT_TRUE(viewModel.canCheckForUpdates()) << "the current value arrives at once";
}

TEST_F(UpdaterTest, ReadsTheFeedThroughTheHttpClient)
{
    platform::LoopbackServer server;
    server.get("/feed.xml", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kFeed, "application/rss+xml");
    });
    Updater updater(*settings, "0.1.0");
    updater.start();
    settings->setString("vondrel.updateFeedURL", server.url("/feed.xml"));
    EXPECT_EQ(check(updater), "Vondrel 0.10.0 is available (you have 0.1.0): https://example.invalid/0.10.tar.gz");

    settings->setString("vondrel.updateFeedURL", server.url("/missing.xml"));
    EXPECT_EQ(check(updater), "Couldn't check for updates: the update feed answered with status 404");
}
