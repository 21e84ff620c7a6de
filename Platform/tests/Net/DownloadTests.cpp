/*
 * Downloads files from a loopback server and judges the result by the response, the progress
 * reports and what the destination's folder holds afterwards. The fixture gives each test its own
 * server and scratch folder, with a destination in a subfolder that it does not create. Handlers
 * stall, drop the connection or answer with errors to stop a transfer at a known byte. The resume
 * tests download twice to one destination: the first call must fail and leave its partial data for
 * the second to use.
 */
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/HttpError.h"
#include "Platform/Net/Testing/CutShortBody.h"
#include "Platform/Net/Testing/LoopbackServer.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Repeatable bytes with a period of 251: byte 0 is 7, byte 1 is 38, byte 8 is 255 % 251 = 4. The
// period divides neither 65,536 nor 100,000, so a piece written at the wrong multiple of those
// sizes does not match.
std::string payload(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7) % 251);
    return bytes;
}

// GoogleTest builds a new object for each test, so neither handlers nor files carry over from one
// to the next.
class Download : public testing::Test {
protected:
    void SetUp() override { destination = root / "models" / "weights.bin"; }

    // Every entry of the destination's folder, hidden ones included.
    std::vector<std::string> folderEntries() const
    {
        // A missing folder and an empty one both give an empty list, so tests that expect nothing
        // left behind accept either.
        std::vector<std::string> names;
        if (fs::exists(destination.parent_path()))
            for (const auto& entry : fs::directory_iterator(destination.parent_path()))
                names.push_back(entry.path().filename().string());
        // Directory iteration has no set order; sorting makes the list comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Serves `content` in 64 KiB pieces. With `stallAfter` set, it sends that
    // many bytes and then holds the rest back until the server stops.
    void serve(const std::string& content, std::optional<size_t> stallAfter = std::nullopt)
    {
        // The content is captured by value because the handler outlives this call, and callers
        // pass temporaries.
        server.get("/file", [this, content, stallAfter](const httplib::Request&, httplib::Response& response) {
            response.set_header("ETag", "\"fixed\"");
            // The full size is announced even when the body will stall, so the client knows that
            // bytes are still missing.
            response.set_content_provider(content.size(), "application/octet-stream",
                [this, content, stallAfter](size_t offset, size_t length, httplib::DataSink& sink) {
                    // With a stall at 200,000, three pieces of 65,536 reach 196,608, the next is
                    // trimmed to 3,392, and the call at offset 200,000 holds. Returning false
                    // afterwards gives up the rest of the body.
                    if (stallAfter && offset >= *stallAfter) {
                        server.stopping().waitFor(30s);
                        return false;
                    }
                    size_t piece = std::min<size_t>(length, 64 * 1024);
                    if (stallAfter)
                        piece = std::min(piece, *stallAfter - offset);
                    sink.write(content.data() + offset, piece);
                    return true;
                });
        });
    }

    LoopbackServer server;
    platform::testsupport::TemporaryFolder scratch;
    // Initialised from the scratch folder, so it must stay declared after it.
    fs::path root = scratch.path();
    fs::path destination;
};

} // namespace

TEST_F(Download, CompletesWithProgressAndPutsTheFileInPlaceAtOnce)
{
    const std::string content = payload(1'000'000);
    serve(content);
    std::vector<DownloadProgress> reports;

    DownloadOptions options;
    options.progress = [&](const DownloadProgress& progress) {
        reports.push_back(progress);
        // Nothing is at the destination until the whole file is there.
        EXPECT_FALSE(fs::exists(destination));
    };
    const HttpResponse response = HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination, options);

    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.bytesWritten, 1'000'000);
    EXPECT_EQ(readFile(destination), content);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"weights.bin"});
    // The finished file has mode 0644: the owner writes, everyone reads. The mask leaves out the
    // set-id and sticky bits.
    EXPECT_EQ(fs::status(destination).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    // The checks below use the last report, which needs at least one.
    ASSERT_FALSE(reports.empty());
    // Strictly rising counts: a report that repeats the one before it fails too.
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GT(reports[i].bytesReceived, reports[i - 1].bytesReceived);
    EXPECT_EQ(reports.back().bytesReceived, 1'000'000);
    EXPECT_EQ(reports.back().totalBytes, 1'000'000);
    EXPECT_DOUBLE_EQ(reports.back().fractionCompleted(), 1.0);
}

TEST_F(Download, CancelledDownloadLeavesTheOldFileAndNothingElse)
{
    writeFileAtomically(destination, std::string("previous version"));
    // The body stalls at 200,000 of 1,000,000 bytes, so the download cannot complete before it is
    // cancelled.
    serve(payload(1'000'000), 200'000);
    std::atomic<bool> bytesArrived{false};

    Task task([&] {
        DownloadOptions options;
        options.progress = [&](const DownloadProgress&) { bytesArrived = true; };
        HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination, options);
    });
    // Cancelling only after a progress report makes sure that body data was already being
    // received.
    while (!bytesArrived)
        std::this_thread::sleep_for(1ms);
    task.cancel();
    EXPECT_THROW(task.wait(), CancellationError);

    EXPECT_EQ(readFile(destination), "previous version");
    // Hidden names are listed as well, so a leftover temporary file would show up here.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"weights.bin"});
}

TEST_F(Download, ProgressHandlerThatThrowsStopsTheDownloadWithItsError)
{
    // The stall keeps the download from succeeding should the handler's exception be swallowed.
    serve(payload(1'000'000), 200'000);
    DownloadOptions options;
    options.progress = [](const DownloadProgress&) { throw std::runtime_error("enough"); };
    try {
        HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination, options);
        FAIL() << "the handler's error was lost";
    } catch (const std::runtime_error& error) {
        // The text is compared because other errors could share this base type.
        EXPECT_STREQ(error.what(), "enough");
    }
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(Download, ErrorStatusLeavesTheDestinationUntouchedAndReturnsTheBody)
{
    // An old file at the destination lets the test tell a file left alone from one that was
    // removed or replaced.
    writeFileAtomically(destination, std::string("previous version"));
    server.get("/file", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("Entry not found", "text/plain");
    });

    const HttpResponse response = HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.body, "Entry not found");
    // The error body is returned in memory and none of it counts as written to the file.
    EXPECT_EQ(response.bytesWritten, 0);
    EXPECT_EQ(readFile(destination), "previous version");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"weights.bin"});
}

TEST_F(Download, ValidationSeesTheWholeFileAndCanRejectIt)
{
    serve("not a model");
    std::string seen;
    DownloadOptions options;
    options.validate = [&](const fs::path& file, const HttpResponse& response) {
        // Read inside the callback, because the rejection leaves nothing in the folder to look at
        // later.
        seen = readFile(file);
        EXPECT_EQ(response.status, 200);
        throw std::invalid_argument("bad magic bytes");
    };
    EXPECT_THROW(HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination, options), std::invalid_argument);
    EXPECT_EQ(seen, "not a model");
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(Download, FollowsARedirectAndReportsTheSuggestedName)
{
    server.get("/resolve", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/blob", 302); });
    server.get("/blob", [](const httplib::Request&, httplib::Response& response) {
        // The name comes from the answer that ends the redirect, and only its last path component
        // may survive: the folders and the climbs out of them are dropped.
        response.set_header("Content-Disposition", "attachment; filename=\"../../evil/model-q4.gguf\"");
        response.set_content("GGUF....", "application/octet-stream");
    });

    const HttpResponse response = HttpClient::shared()->download(HttpRequest::get(server.url("/resolve")), destination);
    EXPECT_EQ(response.url, server.url("/blob"));
    EXPECT_EQ(response.redirectCount, 1);
    EXPECT_EQ(response.suggestedFilename(), "model-q4.gguf");
    // The content goes to the path the caller chose; the suggested name is only reported.
    EXPECT_EQ(readFile(destination), "GGUF....");
}

TEST_F(Download, ResumableDownloadContinuesWhereTheLostConnectionLeftOff)
{
    const std::string content = payload(600'000);
    // Tells the two requests apart: the first is cut off, the second gets the remainder.
    std::atomic<int> attempt{0};
    server.get("/file", [&](const httplib::Request& request, httplib::Response& response) {
        // Both answers carry the same validator, which the client must send back in If-Range to
        // have the range honoured.
        response.set_header("ETag", "\"v1\"");
        if (++attempt == 1) {
            // Half the file, then the connection drops.
            response.set_content_provider(content.size(), "application/octet-stream",
                [&](size_t offset, size_t, httplib::DataSink& sink) {
                    // Three pieces leave at offsets 0, 100,000 and 200,000; the call at 300,000
                    // ends the body short of the announced 600,000.
                    if (offset >= 300'000)
                        return false;
                    sink.write(content.data() + offset, 100'000);
                    return true;
                });
            return;
        }
        // Bytes 0 to 299,999 are already held, so the request starts at offset 300,000.
        EXPECT_EQ(request.get_header_value("Range"), "bytes=300000-");
        EXPECT_EQ(request.get_header_value("If-Range"), "\"v1\"");
        // The server library answers the range itself: 206 and the rest.
        response.set_content(content, "application/octet-stream");
    });

    DownloadOptions options;
    options.resumable = true;
    EXPECT_THROW(HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination, options), HttpError);
    EXPECT_FALSE(fs::exists(destination));

    // Reports are collected for the second call alone, so the first entry belongs to the resumed
    // part.
    std::vector<DownloadProgress> reports;
    options.progress = [&](const DownloadProgress& progress) { reports.push_back(progress); };
    const HttpResponse response = HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination, options);
    // The status describes the partial answer, but bytesWritten counts the whole file, the 300,000
    // kept bytes included.
    EXPECT_EQ(response.status, 206);
    EXPECT_EQ(response.bytesWritten, 600'000);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 600,000 bytes twice.
    EXPECT_TRUE(readFile(destination) == content);
    ASSERT_FALSE(reports.empty());
    // Progress goes on from the kept bytes instead of starting again at zero.
    EXPECT_GT(reports.front().bytesReceived, 300'000);
    EXPECT_EQ(reports.back().totalBytes, 600'000);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"weights.bin"});
}

TEST_F(Download, ResumeThatTheServerDeclinesStartsOver)
{
    const std::string content = payload(400'000);
    std::atomic<int> attempt{0};
    server.get("/file", [&](const httplib::Request&, httplib::Response& response) {
        // Reads the counter before it is raised below, so the first answer is tagged v1 and the
        // second v2.
        response.set_header("ETag", "\"v" + std::to_string(attempt + 1) + "\"");
        if (++attempt == 1) {
            response.set_content_provider(content.size(), "application/octet-stream",
                [&](size_t offset, size_t, httplib::DataSink& sink) {
                    // Each call sends 12 bytes, so the first body ends after 8,334 calls at
                    // 100,008 bytes. Its text differs from the real content, so any kept part of
                    // it would spoil the comparison at the end.
                    if (offset >= 100'000)
                        return false;
                    sink.write("stale bytes!", 12);
                    return true;
                });
            return;
        }
        // A changed file: its validator no longer matches, so the whole
        // new content comes, not the rest.
        response.set_content(content, "application/octet-stream");
    });

    DownloadOptions options;
    options.resumable = true;
    EXPECT_THROW(HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination, options), HttpError);
    // Status 200 and not 206 shows that the whole file was sent; the kept bytes must then be
    // replaced, not added to.
    EXPECT_EQ(HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination, options).status, 200);
    EXPECT_TRUE(readFile(destination) == content);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"weights.bin"});
}

TEST_F(Download, DiscardingAPartialDownloadRemovesWhatWasKept)
{
    serve(payload(500'000), 100'000);
    DownloadOptions options;
    options.resumable = true;
    // Stops the download from inside once the 100,000 bytes before the stall have come in. Being
    // resumable, it keeps them although it ends as cancelled.
    options.progress = [](const DownloadProgress& progress) {
        if (progress.bytesReceived >= 100'000)
            throw CancellationError();
    };
    EXPECT_THROW(HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination, options), CancellationError);
    EXPECT_EQ(folderEntries().size(), 2u); // the partial file and its record
    EXPECT_FALSE(fs::exists(destination));

    // Takes the destination, not the names of the kept files, so callers need not know those.
    HttpClient::discardPartialDownload(destination);
    EXPECT_TRUE(folderEntries().empty());
}

TEST_F(Download, NamesOfAnyLengthTheFileSystemTakesAreDownloadedAndResumed)
{
    const std::string content = payload(300'000);
    std::atomic<bool> dropAfterAPart{false};
    testsupport::serveCutShortBody(server, "/file", content, 100'000, dropAfterAPart);

    // 255 bytes is the usual Linux limit for one name, so there the partial file and its record
    // cannot just add a suffix to it; 240 leaves 15 bytes to spare.
    for (const size_t length : {size_t(1), size_t(240), size_t(255)}) {
        SCOPED_TRACE(length);
        destination = root / "long" / std::string(length, 'w');
        const std::vector<std::string> onlyTheFile{destination.filename().string()};

        dropAfterAPart = false;
        EXPECT_EQ(HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination).status, 200);
        EXPECT_TRUE(readFile(destination) == content);
        EXPECT_EQ(folderEntries(), onlyTheFile);
        // Cleared so that the two entries counted below can only come from the interrupted
        // download.
        fs::remove(destination);

        DownloadOptions options;
        options.resumable = true;
        // The flag switches the same route between a whole body and one cut short, so both calls
        // use one URL.
        dropAfterAPart = true;
        EXPECT_THROW(HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination, options), HttpError);
        EXPECT_EQ(folderEntries().size(), 2u); // the partial file and its record
        dropAfterAPart = false;
        EXPECT_EQ(HttpClient::shared()->download(HttpRequest::get(server.url("/file")), destination, options).status, 206);
        EXPECT_TRUE(readFile(destination) == content);
        EXPECT_EQ(folderEntries(), onlyTheFile);
        fs::remove(destination);
    }
}
