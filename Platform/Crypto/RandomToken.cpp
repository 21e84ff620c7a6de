/*
 * Draws bytes from OpenSSL's random generator and writes them as hex, so 16 bytes give 32 digits
 * and 0 give an empty string.
 */
#include "Platform/Crypto/RandomToken.h"

#include "Platform/Crypto/Sha256.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace platform {

std::string randomToken(size_t byteCount)
{
    std::vector<uint8_t> bytes(byteCount);
    if (byteCount > 0 && RAND_bytes(bytes.data(), int(byteCount)) != 1)
        throw std::runtime_error("The system's random source is not available.");
    return hexDigits(bytes);
}

} // namespace platform
