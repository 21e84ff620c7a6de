#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zerrant {

// Streams a text file line by line, reading it in chunks of chunkSize bytes,
// so that only the current line is held. Lines end at a line feed; each is
// handed back trimmed of white space at both ends (a carriage return before
// the line feed goes with it). A line that is not UTF-8, or that runs longer
// than maximumLineBytes, comes back marked as such rather than ending the
// stream; the over-long one is skipped as it is read, never held whole.
class ARPALineReader {
public:
    static constexpr std::size_t chunkSize = 65536;
    static constexpr std::size_t maximumLineBytes = std::size_t(1) << 20;

    struct Line {
        enum class Kind {
            text,
            invalidUtf8, // text: the line decoded lossily, U+FFFD for each bad sequence
            tooLong      // text: the line's first bytes, then "…"
        };
        Kind kind = Kind::text;
        std::string text;
    };

    // Nothing when the file cannot be opened for reading.
    static std::unique_ptr<ARPALineReader> open(const std::filesystem::path& path);
    // Takes over an open descriptor; `path` names it in errors.
    ARPALineReader(int descriptor, std::filesystem::path path);
    // Closes the descriptor; a failure to close is ignored.
    ~ARPALineReader();
    ARPALineReader(const ARPALineReader&) = delete;
    ARPALineReader& operator=(const ARPALineReader&) = delete;

    // The next line, or nothing after the last. A failed read throws
    // platform::FileError.
    std::optional<Line> readLine();

private:
    // Reads one chunk onto the buffer; false at the end of the file.
    bool readChunk();
    Line takeLine(std::size_t length, std::size_t consumed);
    Line skipLongLine();

    int descriptor_;
    std::filesystem::path path_;
    std::string buffer_;
    std::size_t start_ = 0;   // bytes of buffer_ already handed out
    std::size_t scanned_ = 0; // bytes after start_ known to hold no line feed
    bool eof_ = false;
};

} // namespace zerrant
