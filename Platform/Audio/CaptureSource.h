#pragma once

#include <string>
#include <utility>

namespace platform {

// What a capture records: the default input, one named input, or the
// system's audio (the monitor of the default output, followed when the
// default output changes).
class CaptureSource {
public:
    enum class Kind {
        defaultInput,
        named,
        systemAudio
    };

    static CaptureSource defaultInput() { return CaptureSource(Kind::defaultInput, {}); }
    // `name` is the server's name of the input (AudioInputSource::name).
    static CaptureSource named(std::string name) { return CaptureSource(Kind::named, std::move(name)); }
    static CaptureSource systemAudio() { return CaptureSource(Kind::systemAudio, {}); }

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }

    bool operator==(const CaptureSource&) const = default;

private:
    CaptureSource(Kind kind, std::string name)
        : kind_(kind)
        , name_(std::move(name))
    {
    }
    Kind kind_;
    std::string name_;
};

} // namespace platform
