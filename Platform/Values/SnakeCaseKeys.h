#pragma once

#include "Platform/Values/JsonFwd.h"

#include <string>
#include <string_view>

namespace platform {

// The key-decoding rule of decoders that read snake-case JSON into camel-case
// fields: the words between underscores are joined, every word after the
// first capitalised (first letter upper case, the rest lower case); leading
// and trailing underscores stay. "enc_n_layers" → "encNLayers"; a key
// without inner underscores is unchanged.
std::string keyFromSnakeCase(std::string_view key);

// The object with each of its own keys converted (values untouched). When two
// keys convert to the same name the later one wins. Anything but an object
// comes back as it is.
Json keysFromSnakeCase(const Json& object);

} // namespace platform
