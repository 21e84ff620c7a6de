// The SSML front end over generated texts of 100 KB and 1 MB with a tag
// every 50 characters: closed phoneme, sub and say-as tags; phoneme openings
// that are never closed; and sub openings that never reach a '>'. Prints the
// seconds per text and the 1 MB / 100 KB ratio (linear cost means near 10).
//
//   build/bench/ZerrantAudio/zerrant_ssml_benchmark

#include "ZerrantAudio/TTS/Common/SSMLTagParser.h"

#include "bench/Support/Timing.h"

#include <cstdio>
#include <string>

namespace {

// Plain words padded so that each piece, tag included, is 50 characters.
std::string generated(size_t bytes, const std::string& (*tag)(size_t))
{
    std::string text;
    text.reserve(bytes + 100);
    for (size_t i = 0; text.size() < bytes; ++i) {
        const std::string& markup = tag(i);
        std::string piece = "words to speak ";
        piece += markup;
        while (piece.size() < 49)
            piece += 'a';
        piece += ' ';
        text += piece;
    }
    return text;
}

const std::string& closedTag(size_t i)
{
    static const std::string tags[] = {
        "<phoneme ph=\"t ə m\">tomato</phoneme>",
        "<sub alias=\"World Wide\">WW</sub>",
        "<say-as interpret-as=\"cardinal\">1234</say-as>",
    };
    return tags[i % 3];
}

const std::string& unclosedOpening(size_t)
{
    static const std::string opening = "<phoneme ph=\"x\">";
    return opening;
}

const std::string& openingWithoutEnd(size_t)
{
    static const std::string opening = "<sub alias=\"a\" ";
    return opening;
}

} // namespace

int main()
{
    struct Variant {
        const char* name;
        const std::string& (*tag)(size_t);
    };
    const Variant variants[] = {
        {"closed tags", closedTag},
        {"unclosed openings", unclosedOpening},
        {"openings without '>'", openingWithoutEnd},
    };
    std::printf("load average %s\n", bench::loadAverage().c_str());
    for (const auto& variant : variants) {
        double seconds[2] = {};
        size_t overrides[2] = {};
        const size_t sizes[] = {100 * 1000, 1000 * 1000};
        for (int s = 0; s < 2; ++s) {
            const std::string text = generated(sizes[s], variant.tag);
            seconds[s] = bench::timeCalls(3, [&] { overrides[s] = zerrant::SSMLProcessor::process(text).phoneticOverrides.size(); }).median;
        }
        std::printf("%-22s 100 KB %8.2f ms  1 MB %8.2f ms  ratio %5.2f  (%zu overrides in 1 MB)\n", variant.name,
            seconds[0] * 1e3, seconds[1] * 1e3, seconds[1] / seconds[0], overrides[1]);
    }
    return 0;
}
