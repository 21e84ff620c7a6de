/*
 * Checks the value types of the HTTP layer on hand-made input, with no request sent: file names
 * taken from response headers, URLs parsed and percent-encoded, and errors searched for a network
 * cause. The header and error checks walk tables of input and expected result, and SCOPED_TRACE
 * names the entry that failed. The error check also buries each error inside two others and
 * expects the search to bring back the original.
 */
#include "Platform/Net/HttpError.h"
#include "Platform/Net/HttpResponse.h"
#include "Platform/Net/Url.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

TEST(HttpResponse, SuggestedFilenameIsABareNameFromContentDisposition)
{
    // A filename* parameter wins over a plain filename, and its escapes are decoded to UTF-8
    // bytes. Slash and backslash both count as separators and only the part after the last one is
    // kept, so "/etc/passwd" gives "passwd". Where no usable name is left the result is nullopt:
    // "..", the empty part after "dir/", or the broken escape %zz.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"attachment; filename=\"model.gguf\"", "model.gguf"},
        {"attachment; filename=model.gguf", "model.gguf"},
        {"inline; FILENAME=\"a; b.txt\"", "a; b.txt"},
        {"attachment; filename=\"fallback.bin\"; filename*=UTF-8''na%C3%AFve%20model.gguf", "na\xC3\xAFve model.gguf"},
        {"attachment; filename=\"/etc/passwd\"", "passwd"},
        {"attachment; filename=\"..\\\\..\\\\win.ini\"", "win.ini"},
        {"attachment; filename=\"..\"", std::nullopt},
        {"attachment; filename=\"dir/\"", std::nullopt},
        {"attachment; filename*=UTF-8''bad%zz", std::nullopt},
        {"attachment", std::nullopt},
    };
    for (const auto& [header, expected] : cases) {
        SCOPED_TRACE(header);
        HttpResponse response;
        response.headers.add("Content-Disposition", header);
        EXPECT_EQ(response.suggestedFilename(), expected);
    }
    EXPECT_EQ(HttpResponse{}.suggestedFilename(), std::nullopt);
}

TEST(Url, ParsesWhatRoutingAndLogsNeed)
{
    const auto url = Url::parse("HTTPS://Api.Example.COM/v1/chat?key=1");
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, (Url{"https", "api.example.com", 443, "/v1/chat", "key=1", "Api.Example.COM", "/v1/chat"}));
    // Query and fragment stay out of decodedPath. %2F becomes a real slash there, so "/a%20b/%2Fc"
    // gains a separator that path does not have.
    EXPECT_EQ(Url::parse("https://h.example/a%20b/%2Fc?q=%20#f")->decodedPath, "/a b//c");
    EXPECT_EQ(Url::parse("https://h.example/a%20b")->path, "/a%20b");
    EXPECT_EQ(Url::parse("http://[::1]:80/x")->hostAsWritten, "::1");
    EXPECT_EQ(Url::parse("http://127.0.0.1:8847")->path, "/");
    EXPECT_EQ(Url::parse("http://127.0.0.1:8847")->port, 8847);
    EXPECT_EQ(Url::parse("http://[::1]:80/x")->host, "::1");
    EXPECT_FALSE(Url::parse("/just/a/path"));
    EXPECT_FALSE(Url::parse("no url at all"));
}

TEST(Url, PercentEncodingKeepsOnlyUnreservedCharactersAndWhatIsAskedFor)
{
    EXPECT_EQ(percentEncodePath("models/tiny model/v1.0_x~y.json"), "models/tiny%20model/v1.0_x~y.json");
    // The slash is encoded here, so the whole name fits in one path segment; percentEncodePath
    // leaves slashes alone.
    EXPECT_EQ(percentEncode("refs/pr/1"), "refs%2Fpr%2F1");
    EXPECT_EQ(percentEncode("a?b#c&d=\xC3\xA9"), "a%3Fb%23c%26d%3D%C3%A9");
}

TEST(HttpError, ANetworkFailureIsFoundWhereverItIsNested)
{
    using Kind = HttpError::Kind;
    const std::vector<std::pair<Kind, bool>> kinds{
        {Kind::cannotFindHost, true},
        {Kind::cannotConnect, true},
        {Kind::timedOut, true},
        {Kind::connectionLost, true},
        {Kind::invalidRequest, false},
        {Kind::refused, false},
        {Kind::secureConnectionFailed, false},
        {Kind::tooManyRedirects, false},
        {Kind::other, false},
    };
    // The error as a recogniser wraps it twice: once in its own error, once in the engine's.
    const auto wrappedTwice = [](const HttpError& cause) -> std::exception_ptr {
        // throw_with_nested captures the exception being handled, so each wrap has to happen
        // inside the handler for the previous one.
        try {
            try {
                try {
                    throw cause;
                } catch (...) {
                    std::throw_with_nested(std::runtime_error("Model not found."));
                }
            } catch (...) {
                std::throw_with_nested(std::logic_error("load failed"));
            }
        } catch (...) {
            return std::current_exception();
        }
        return {};
    };
    for (const auto& [kind, network] : kinds) {
        const HttpError error(kind, "");
        SCOPED_TRACE(error.what());
        EXPECT_EQ(error.isNetworkFailure(), network);
        EXPECT_EQ(networkFailure(error).has_value(), network);
        try {
            std::rethrow_exception(wrappedTwice(error));
        } catch (const std::exception& outer) {
            // The cause sits two levels down: a logic_error holds a runtime_error, which holds the
            // HttpError.
            const auto found = networkFailure(outer);
            ASSERT_EQ(found.has_value(), network);
            if (found) {
                EXPECT_EQ(found->kind(), kind);
                EXPECT_STREQ(found->what(), error.what());
            }
        }
    }
    EXPECT_FALSE(networkFailure(std::runtime_error("A server with the specified host name could not be found.")))
        << "a text is no network failure";
}
