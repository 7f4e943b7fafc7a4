/*
 * Computes MD5 digests with libcrypto's low-level MD5 functions, keeping libcrypto's context
 * inside the caller's opaque byte block. A context needs MD5Init first, then any number of
 * MD5Update calls, then one MD5Final; MD5String and MD5File run that sequence over a string or a
 * file, and MD5DigestToStr writes two lower-case hex digits per byte.
 */
#define OPENSSL_SUPPRESS_DEPRECATED  // MD5_Init & co. are the RFC's three steps, as callers want them
#include "lib/Md5.h"

#include <openssl/crypto.h>
#include <openssl/md5.h>

#include <fstream>
#include <new>
#include <vector>

namespace qs::lib {

// Compilation stops if libcrypto's context would not fit in the 96-byte block.
static_assert(sizeof(MD5_CTX) <= sizeof(MD5Context::opaque));

namespace {
MD5_CTX* Ctx(MD5Context& context) { return std::launder(reinterpret_cast<MD5_CTX*>(context.opaque)); }
}  // namespace

void MD5Init(MD5Context& context)
{
    // Placement new begins an MD5_CTX lifetime in the block, which Ctx then reaches through
    // std::launder.
    new (context.opaque) MD5_CTX;
    MD5_Init(Ctx(context));
}

void MD5Update(MD5Context& context, const void* buffer, std::size_t length)
{
    MD5_Update(Ctx(context), buffer, length);
}

void MD5Final(MD5Context& context, MD5Digest& digest)
{
    MD5_Final(digest.data(), Ctx(context));
    // The block is wiped once the digest is written, so the context needs another MD5Init before
    // it hashes again.
    OPENSSL_cleanse(context.opaque, sizeof context.opaque);
}

MD5Digest MD5String(std::string_view s)
{
    MD5Context context;
    MD5Init(context);
    MD5Update(context, s.data(), s.size());
    MD5Digest digest;
    MD5Final(context, digest);
    return digest;
}

MD5Digest MD5File(const std::string& fileName)
{
    MD5Context context;
    MD5Init(context);
    std::ifstream in(fileName, std::ios::binary);
    std::vector<char> chunk(1 << 16);
    // A file that fails to open leaves the stream false at once, giving the digest of empty input;
    // a short last chunk is still hashed because gcount counts it although the read sets failbit.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = in.gcount();
        if (got <= 0) break;
        MD5Update(context, chunk.data(), static_cast<std::size_t>(got));
    }
    MD5Digest digest;
    MD5Final(context, digest);
    return digest;
}

std::string MD5DigestToStr(const MD5Digest& digest)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (std::uint8_t b : digest) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

}  // namespace qs::lib
