#pragma once

#include <QString>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

namespace vondrel {

// The per-user settings store: QSettings in its native format under the
// organisation and application "Vondrel", with the conversions every setting
// relies on. The native format keeps text only, so a value is typed when it
// is read:
// - text reads back as text (a list does not);
// - a boolean is true for "true", "yes" or a non-zero number, in any case,
//   and false for everything else or an absent key;
// - a list of texts written here reads back as that list, the empty list
//   included.
// Every write reaches the file before the call returns. Calls may come from
// any thread (the cloud account check reads on a worker); one lock orders them.
class SettingsStore {
public:
    // The user's settings file.
    SettingsStore();
    // A settings file of its own (tests, tools).
    explicit SettingsStore(const std::filesystem::path& file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool contains(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;

    void setString(std::string_view key, std::string_view value);
    void setBoolean(std::string_view key, bool value);
    void setStringArray(std::string_view key, const std::vector<std::string>& value);
    void remove(std::string_view key);

    std::filesystem::path fileName() const;

private:
    void flush();

    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace vondrel
