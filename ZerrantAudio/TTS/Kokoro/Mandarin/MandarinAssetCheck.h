#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zerrant {

// The reader's check for a fetched Mandarin asset: throws the reader's error
// when `body` is not a file of that name's format. None for names without a
// reader (the g2pW model bundle).
using MandarinAssetBodyCheck = std::function<void(const std::string& body)>;
MandarinAssetBodyCheck mandarinAssetCheck(std::string_view fileName);

} // namespace zerrant
