#include "Platform/Crypto/Sha256.h"

#include <openssl/evp.h>

#include <new>

namespace platform {

Sha256Digest sha256(std::string_view bytes)
{
    Sha256Digest digest{};
    unsigned int size = 0;
    // Fails only when memory runs out.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 || size != digest.size())
        throw std::bad_alloc();
    return digest;
}

std::string sha256Hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const uint8_t byte : sha256(bytes)) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

} // namespace platform
