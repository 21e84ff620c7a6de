#pragma once

#include "Platform/Values/Date.h"
#include "VondrelMac/Records/LibraryContents.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vondrel::testsupport {

// Random libraries whose text needs every kind of escaping, whose dates and
// numbers have fractions or none, and whose audio paths lie inside the
// folder, outside it, or beside it under a name that shares its prefix.
class RandomLibrary {
public:
    RandomLibrary(uint32_t seed, std::filesystem::path folder)
        : random_(seed)
        , folder_(std::move(folder))
    {
    }

    std::string text(int maxLength = 24)
    {
        static const std::vector<std::string> kPieces = {"a", "Z", " ", "/", "\\", "\"", "\n", "\t", "\r", "\b", "\f",
            std::string(1, '\x01'), std::string(1, '\x1f'), "\x7f", "é", "日本", "😀", "</script>", "0", "-"};
        std::string result;
        const int length = pick(maxLength);
        for (int i = 0; i < length; ++i)
            result += kPieces[pick(static_cast<int>(kPieces.size()) - 1)];
        return result;
    }

    double number()
    {
        switch (pick(4)) {
        case 0: return static_cast<double>(pick(1000000)) - 500000;
        case 1: return std::ldexp(static_cast<double>(random_()), -pick(40));
        case 2: return -1e-7 * pick(1000);
        case 3: return 1e16 + pick(100);
        default: return 0.1 * pick(100);
        }
    }

    // The clock ends in 2262: a number past it is folded back into range, so
    // a date never overflows while its encoding still meets large values.
    platform::Date date()
    {
        double seconds = number();
        if (!platform::isRepresentableDate(seconds + double(platform::kReferenceDateSinceUnixEpoch.count())))
            seconds = std::fmod(seconds, 8e9);
        return platform::dateFromSecondsSinceReferenceDate(seconds);
    }

    std::filesystem::path audioPath()
    {
        switch (pick(3)) {
        case 0: return folder_ / (text(6) + ".wav");
        case 1: return folder_ / "sub" / "dir" / "x.m4a";
        case 2: return std::filesystem::path(folder_.string() + "-sibling") / "y.wav";
        default: return "/elsewhere/" + text(4);
        }
    }

    // As the library keeps voices: components of four decimals.
    std::vector<double> voice()
    {
        std::vector<double> values;
        for (int i = pick(4) + 1; i > 0; --i)
            values.push_back(static_cast<double>(pick(20000) - 10000) / 1e4);
        return values;
    }

    std::optional<std::string> maybeText() { return pick(1) ? std::optional(text()) : std::nullopt; }

    TranscriptTurn turn()
    {
        const int64_t speaker = pick(6) - 2;
        return {platform::Uuid::random(), text(), speaker, text(5), number(), text(60), pick(1) == 1};
    }

    template <typename Value, typename Make>
    SpeakerMap<Value> speakers(Make make)
    {
        SpeakerMap<Value> map;
        for (int i = pick(3); i > 0; --i)
            map[static_cast<int64_t>(random_()) - (int64_t(1) << 31)] = make();
        return map;
    }

    void addRecording(LibraryContents& library)
    {
        const platform::Uuid id = platform::Uuid::random();
        std::vector<std::string> initials;
        for (int i = pick(3); i > 0; --i)
            initials.push_back(text(2));
        library.recordings.push_back({id, text(), static_cast<RecordingSource>(pick(3)), text(8), text(8),
            maybeText(), initials, date()});
        if (!pick(3))
            library.recordings.back().notesFailure = NotesNotWritten{text(8), text(40)};
        if (pick(3))
            library.recordingURLs[id] = audioPath();
        if (pick(3))
            library.notes[id] = {text(200), maybeText(), maybeText()};
        if (pick(3)) {
            std::vector<TranscriptTurn> turns;
            for (int i = pick(8); i > 0; --i)
                turns.push_back(turn());
            library.transcripts[id] = turns;
        }
        if (pick(1))
            library.speakerNames[id] = speakers<std::string>([this] { return text(10); });
        if (library.speakerConfidence && pick(1))
            (*library.speakerConfidence)[id] = speakers<double>([this] { return number(); });
        if (library.folderAssignments && library.folders && !library.folders->empty() && pick(1))
            (*library.folderAssignments)[id] = (*library.folders)[pick(static_cast<int>(library.folders->size()) - 1)].id;
    }

    LibraryContents library()
    {
        LibraryContents library;
        if (pick(3))
            library.personalDictionary = PersonalDictionary{{text(8), text(8)}};
        if (pick(3))
            library.learnedSpeakers = std::vector<LearnedSpeaker>{{text(), pick(9), date()}};
        if (pick(3))
            library.recipes = std::vector<Recipe>{{platform::Uuid::random(), text(), text(4), text(40), text(6), pick(1) == 1, date()}};
        if (pick(3))
            library.speakerConfidence.emplace();
        if (pick(3)) {
            library.folders.emplace();
            for (int i = pick(2); i > 0; --i)
                library.folders->push_back({platform::Uuid::random(), text(), text(4), text(4), date()});
        }
        if (pick(3))
            library.folderAssignments.emplace();
        for (int i = pick(12); i > 0; --i)
            addRecording(library);
        if (library.learnedSpeakers && pick(1))
            library.learnedSpeakers->front().voice = voice();
        if (pick(3)) {
            library.speakerVoices.emplace();
            for (const auto& recording : library.recordings)
                if (pick(1))
                    (*library.speakerVoices)[recording.id] = speakers<std::vector<double>>([this] { return voice(); });
        }
        return library;
    }

    // Changes one thing, as an edit of the program would.
    void edit(LibraryContents& library)
    {
        if (library.recordings.empty()) {
            addRecording(library);
            return;
        }
        const platform::Uuid id = library.recordings[pick(static_cast<int>(library.recordings.size()) - 1)].id;
        switch (pick(6)) {
        case 0: library.notes[id].typed += text(); break;
        case 1: library.transcripts[id].push_back(turn()); break;
        case 2: library.speakerNames[id][pick(3)] = text(); break;
        case 3: library.recordingURLs[id] = audioPath(); break;
        case 4: addRecording(library); break;
        case 5:
            std::erase_if(library.recordings, [&](const RecordingDisplay& r) { return r.id == id; });
            library.notes.erase(id);
            library.transcripts.erase(id);
            break;
        default:
            if (library.personalDictionary)
                library.personalDictionary->terms.push_back(text(6));
            else
                library.personalDictionary = PersonalDictionary{{text(6)}};
        }
    }

    int pick(int max) { return static_cast<int>(random_() % static_cast<uint32_t>(max + 1)); }

private:
    std::mt19937 random_;
    std::filesystem::path folder_;
};

} // namespace vondrel::testsupport
