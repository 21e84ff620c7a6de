/*
 * Computes SHA-256 digests through OpenSSL, in one call for bytes in memory and piece by piece for
 * a file. The hex variants pass the resulting digest to `hexDigits`. Failures to open or read a
 * file become FileError with the system's reason, while failures of the digest calls that are
 * checked become std::bad_alloc.
 */
#include "Platform/Crypto/Sha256.h"

#include "Platform/Files/FileError.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>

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

std::string hexDigits(std::span<const uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        // High half first: 0xa7 becomes "a7", and 0x05 keeps its leading zero as "05".
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

std::string sha256Hex(std::string_view bytes)
{
    return hexDigits(sha256(bytes));
}

Sha256Digest sha256OfFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileError(path, std::string("Could not open the file (") + std::strerror(errno) + ")");
    // The context frees itself on every way out; the descriptor is a plain int and is closed by
    // hand.
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        ::close(fd);
        throw std::bad_alloc();
    }
    std::string buffer(256 * 1024, '\0');
    while (true) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        // A signal interrupted the read before any data came, so it is simply tried again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // Saved first, since close() may overwrite errno before the message is built.
            const int error = errno;
            ::close(fd);
            throw FileError(path, std::string("Could not read the file (") + std::strerror(error) + ")");
        }
        if (count == 0)
            break;
        // A read may fill only part of the buffer, so just the `count` bytes it delivered are
        // hashed.
        EVP_DigestUpdate(context.get(), buffer.data(), size_t(count));
    }
    ::close(fd);
    Sha256Digest digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1 || size != digest.size())
        throw std::bad_alloc();
    return digest;
}

std::string sha256HexOfFile(const std::filesystem::path& path)
{
    return hexDigits(sha256OfFile(path));
}

} // namespace platform
