#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// What the standard Hub clients read from the environment, read afresh at
// each call, so a mirror, a private certificate authority or a slow cache
// set up for them serves the program's downloads too.
namespace HubEnvironment {

// HF_ENDPOINT when it holds an address (its trailing "/" removed), else the
// public Hub.
std::string endpoint();

// REQUESTS_CA_BUNDLE, else CURL_CA_BUNDLE: a file of the authorities Hub
// requests trust instead of the system's; nothing when neither holds a path.
std::optional<std::filesystem::path> certificateBundle();

// HF_HUB_DOWNLOAD_TIMEOUT (file downloads) and HF_HUB_ETAG_TIMEOUT (the
// listings a download starts with), in seconds: how long a request may wait
// for its next byte. Nothing when unset or not a positive number; a value
// beyond about 63 years counts as that.
std::optional<std::chrono::milliseconds> downloadTimeout();
std::optional<std::chrono::milliseconds> metadataTimeout();

} // namespace HubEnvironment

} // namespace platform
