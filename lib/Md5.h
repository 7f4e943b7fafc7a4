// MD5 (RFC 1321) for structure hashes, code-file checks and other fingerprints, written as 32 lower-case
// hexadecimal digits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qs::lib {

using MD5Digest = std::array<std::uint8_t, 16>;

// The running state (four state words, the 64-bit count of bits hashed and a partial block), held as
// libcrypto's MD5 context so that this header needs no OpenSSL include.
struct MD5Context {
    alignas(8) std::uint8_t opaque[96];
};

void MD5Init(MD5Context& context);
void MD5Update(MD5Context& context, const void* buffer, std::size_t length);
// Pads, appends the bit count and writes the digest; the context is cleared afterwards.
void MD5Final(MD5Context& context, MD5Digest& digest);

MD5Digest MD5String(std::string_view s);
// The digest of the whole file; a file that cannot be read gives the digest of empty input.
MD5Digest MD5File(const std::string& fileName);
std::string MD5DigestToStr(const MD5Digest& digest);

}  // namespace qs::lib
