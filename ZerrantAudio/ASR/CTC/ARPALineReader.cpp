/*
 * Turns a file descriptor into a sequence of trimmed, classified lines. readLine drives
 * everything: it searches buffer_ for a line feed, asks readChunk for more bytes when there is
 * none, and passes a complete line to takeLine or an unfinished one past the limit to
 * skipLongLine. These methods share buffer_, start_ and scanned_, where scanned_ counts from
 * start_ and so must go back to 0 whenever a line is consumed.
 */
#include "ZerrantAudio/ASR/CTC/ARPALineReader.h"

#include "Platform/Files/FileError.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zerrant {

namespace {

// How much of an over-long line its warning shows.
constexpr std::size_t kLongLineShownBytes = 80;

bool isAsciiWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Most lines are ASCII at both ends; only the others need the character
// database's idea of white space.
std::string arpaTrimmed(std::string_view text)
{
    while (!text.empty() && isAsciiWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isAsciiWhiteSpace(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && (static_cast<unsigned char>(text.front()) >= 0x80 || static_cast<unsigned char>(text.back()) >= 0x80))
        return platform::trimmingWhitespace(text);
    return std::string(text);
}

ARPALineReader::Line longLine(std::string_view head)
{
    std::size_t cut = std::min(head.size(), kLongLineShownBytes);
    // Back to the start of a character, so the cut shows no replacement mark.
    while (cut > 0 && cut < head.size() && (static_cast<unsigned char>(head[cut]) & 0xC0) == 0x80)
        --cut;
    return {ARPALineReader::Line::Kind::tooLong, arpaTrimmed(platform::decodeLossy(head.substr(0, cut))) + "…"};
}

} // namespace

std::unique_ptr<ARPALineReader> ARPALineReader::open(const std::filesystem::path& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    // A folder opens but reads nothing.
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    // From here the reader owns the descriptor, and its destructor closes it.
    return std::make_unique<ARPALineReader>(descriptor, path);
}

ARPALineReader::ARPALineReader(int descriptor, std::filesystem::path path)
    : descriptor_(descriptor)
    , path_(std::move(path))
{
}

ARPALineReader::~ARPALineReader()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool ARPALineReader::readChunk()
{
    // Handed-out bytes are dropped once per chunk, not once per line, because erasing moves all
    // that follow. Pointers into buffer_ do not outlive this call, but scanned_ stays right since
    // it counts from start_.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    const std::size_t kept = buffer_.size();
    buffer_.resize(kept + chunkSize);
    ssize_t count = 0;
    // A signal can interrupt the read before any byte arrives; that is no failure, so the read is
    // repeated.
    do {
        count = ::read(descriptor_, buffer_.data() + kept, chunkSize);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        // errno is saved first, as later calls may overwrite it.
        const int error = errno;
        buffer_.resize(kept);
        throw platform::FileError(path_, "Could not read the file (" + platform::FileError::systemReason(error) + ")");
    }
    buffer_.resize(kept + static_cast<std::size_t>(count));
    return count > 0;
}

ARPALineReader::Line ARPALineReader::takeLine(std::size_t length, std::size_t consumed)
{
    // The view stays good below because moving start_ leaves the bytes of buffer_ where they are.
    const std::string_view bytes = std::string_view(buffer_).substr(start_, length);
    start_ += consumed;
    scanned_ = 0;
    // A line can pass the limit and still arrive here: with 1048576 bytes pending and no line
    // feed, readLine reads another chunk, and the line feed found there may make the length
    // 1050000.
    if (length > maximumLineBytes)
        return longLine(bytes);
    if (!platform::isValidUtf8(bytes))
        return {Line::Kind::invalidUtf8, arpaTrimmed(platform::decodeLossy(bytes))};
    return {Line::Kind::text, arpaTrimmed(bytes)};
}

ARPALineReader::Line ARPALineReader::skipLongLine()
{
    Line line = longLine(std::string_view(buffer_).substr(start_));
    buffer_.clear();
    start_ = 0;
    scanned_ = 0;
    while (!eof_) {
        if (!readChunk()) {
            eof_ = true;
            break;
        }
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            start_ = end + 1;
            break;
        }
        // The whole chunk belonged to the long line; dropping it keeps memory bounded however long
        // the line runs.
        buffer_.clear();
    }
    return line;
}

std::optional<ARPALineReader::Line> ARPALineReader::readLine()
{
    while (true) {
        const std::size_t pending = buffer_.size() - start_;
        const char* begin = buffer_.data() + start_;
        if (const auto* end = static_cast<const char*>(std::memchr(begin + scanned_, '\n', pending - scanned_))) {
            const auto length = static_cast<std::size_t>(end - begin);
            return takeLine(length, length + 1);
        }
        // Only bytes from the next chunk are searched on the next pass, so a line spanning many
        // chunks is not rescanned from its start each time.
        scanned_ = pending;
        if (pending > maximumLineBytes)
            return skipLongLine();
        // The last line needs no line feed: "a\nb" gives "a" and "b". After "a\n" nothing is
        // pending, so no empty line follows.
        if (eof_) {
            if (pending == 0)
                return std::nullopt;
            return takeLine(pending, pending);
        }
        if (!readChunk())
            eof_ = true;
    }
}

} // namespace zerrant
