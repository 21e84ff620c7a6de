#include "bench/VondrelMac/ProcessingArguments.h"

#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace processing_benchmark {

std::optional<Arguments> parse(int argc, char** argv)
{
    if (argc < 2)
        return std::nullopt;
    Arguments arguments{argv[1]};
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--log") {
            arguments.log = true;
            continue;
        }
        if (name == "--no-floors") {
            arguments.floors = false;
            continue;
        }
        if (name == "--no-limits") {
            arguments.limits = false;
            continue;
        }
        if (i + 1 == argc)
            return std::nullopt;
        if (name == "--minutes") {
            arguments.lengths.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string length; std::getline(list, length, ',');)
                if (const double minutes = std::atof(length.c_str()); minutes > 0)
                    arguments.lengths.push_back(minutes);
            if (arguments.lengths.empty())
                return std::nullopt;
            arguments.minutes = arguments.lengths.front();
        } else if (name == "--voices")
            arguments.voices = std::clamp(std::atoi(argv[i + 1]), 2, 3);
        else if (name == "--tokens")
            arguments.tokens = std::clamp(std::atoi(argv[i + 1]), 1, 200);
        else if (name == "--recogniser" && (std::string(argv[i + 1]) == "checkpoint" || std::string(argv[i + 1]) == "torchscript"))
            arguments.checkpoint = std::string(argv[i + 1]) == "checkpoint";
        else if (name == "--recogniser-folder")
            arguments.recogniserFolder = fs::absolute(argv[i + 1]);
        else if (name == "--diarizer" && (std::string(argv[i + 1]) == "checkpoint" || std::string(argv[i + 1]) == "torchscript"))
            arguments.diarizerCheckpoint = std::string(argv[i + 1]) == "checkpoint";
        else
            return std::nullopt;
        ++i;
    }
    if (arguments.recogniserFolder && !arguments.checkpoint)
        return std::nullopt; // a downloaded folder holds a checkpoint, never TorchScript
    return arguments;
}

namespace {

std::string quoted(const std::string& text)
{
    std::string result = "'";
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

} // namespace

int compareLengths(char** argv, const Arguments& arguments)
{
    struct Peak {
        double minutes;
        long bytes = 0;
        long before = 0;
    };
    std::vector<Peak> peaks;
    for (const double minutes : arguments.lengths) {
        std::string command = "exec " + quoted(argv[0]) + " " + quoted(arguments.models.string()) + " --minutes "
            + platform::shortestText(minutes) + " --voices " + std::to_string(arguments.voices) + " --tokens "
            + std::to_string(arguments.tokens) + " --recogniser " + (arguments.checkpoint ? "checkpoint" : "torchscript")
            + (arguments.recogniserFolder ? " --recogniser-folder " + quoted(arguments.recogniserFolder->string()) : "")
            + " --diarizer " + (arguments.diarizerCheckpoint ? "checkpoint" : "torchscript") + " --no-floors" + (arguments.limits ? "" : " --no-limits") + (arguments.log ? " --log" : "");
        std::printf("\n==== %g min ====\n", minutes);
        std::fflush(stdout);
        FILE* child = ::popen(command.c_str(), "r");
        if (!child) {
            std::fprintf(stderr, "failed: the run of %g min could not start\n", minutes);
            return 1;
        }
        Peak peak{minutes};
        char line[4096];
        while (std::fgets(line, sizeof line, child)) {
            const std::string text = line;
            if (text.starts_with(kPeakLine))
                std::sscanf(text.c_str() + std::strlen(kPeakLine), "%ld (before %ld)", &peak.bytes, &peak.before);
            std::fputs(line, stdout);
        }
        if (::pclose(child) != 0 || peak.bytes <= 0) {
            std::fprintf(stderr, "failed: the run of %g min did not end with its peak\n", minutes);
            return 1;
        }
        peaks.push_back(peak);
    }

    const auto verdict = [](bool met) { return met ? "met" : "not met"; };
    std::printf("\nMemory scaling (peak resident memory, each length in its own process):\n");
    for (const auto& peak : peaks)
        std::printf("  %6g min: peak %.0f MB (+%.0f MB over the start)\n", peak.minutes, peak.bytes / 1e6,
            (peak.bytes - peak.before) / 1e6);
    const auto [shortest, longest] = std::minmax_element(peaks.begin(), peaks.end(),
        [](const Peak& a, const Peak& b) { return a.minutes < b.minutes; });
    const double ratio = static_cast<double>(longest->bytes) / static_cast<double>(shortest->bytes);
    std::printf("  %g min against %g min: %.3f x (goal at most 1.15 x: %s)\n", longest->minutes, shortest->minutes, ratio,
        verdict(ratio <= 1.15));
    for (const auto& peak : peaks)
        if (peak.minutes >= 180)
            std::printf("  %g min under 1500 MB: %s\n", peak.minutes, verdict(peak.bytes < 1500e6));
    return 0;
}
} // namespace processing_benchmark
