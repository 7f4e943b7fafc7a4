// DES through OpenSSL's low-level DES routines: they are the plain FIPS 46-3 algorithm and work without
// loading OpenSSL 3's legacy provider (which the EVP interface would need for single DES).
#define OPENSSL_SUPPRESS_DEPRECATED
#include "lib/BlockCipher.h"

#include "lib/NumberText.h"
#include "lib/SysConfig.h"
#include "lib/Texts.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"

#include <openssl/crypto.h>
#include <openssl/des.h>

#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

namespace qs::lib {

namespace {

// Joins the two text pieces around the decimal number, so that messages such as the key-length
// error carry KeySize in place.
std::string WithNumber(const char* before, int n, const char* after)
{
    return before + std::to_string(n) + after;
}

// The key as it is built in: two 32-bit constants laid out little-endian.
constexpr std::uint32_t kBuiltInKeyLow = 0x51A7C0DEu;
constexpr std::uint32_t kBuiltInKeyHigh = 0x2F6B94E3u;

// Each constant's bytes go into the key least significant first, so a value 0x11223344 would give
// 0x44, 0x33, 0x22, 0x11. The low constant fills key[0..3] and the high one fills key[4..7].
ScramblerKey BuiltInKey()
{
    ScramblerKey key{};
    for (int i = 0; i < 4; ++i) {
        key[i] = static_cast<std::uint8_t>(kBuiltInKeyLow >> (8 * i));
        key[4 + i] = static_cast<std::uint8_t>(kBuiltInKeyHigh >> (8 * i));
    }
    return key;
}

// The key setting as an App singleton, so that tests and start-up can each have their own.
struct ScramblerKeySetting {
    // The key installed by SetScramblerKey. GetScramblerKey prefers it over the built-in one
    // whenever the App holds this setting.
    ScramblerKey key;
};

}  // namespace

// ---- TBlockCipher ----

int TBlockCipher::CipherTextLength(int plainLength) const
{
    // Integer division means a length that is already a multiple still gains a whole block: with
    // 8-byte blocks, 13 gives (1+1)*8 = 16 and 16 gives (2+1)*8 = 24.
    return (plainLength / BlockSize() + 1) * BlockSize();
}

void TBlockCipher::CheckKey(std::string_view key) const
{
    // Only the length is checked, and only a shorter key fails. Extra bytes are allowed, and
    // TDESCipher uses the first 8.
    if (static_cast<int>(key.size()) < KeySize())
        throw Exception(WithNumber(texts::kKeyTooShortBefore, KeySize(), texts::kKeyTooShortAfter));
}

void TBlockCipher::EncryptStream(std::istream& source, std::ostream& dest)
{
    const int bs = BlockSize();
    // Reads 512 blocks at a time. Whole chunks are encrypted and written as they come, so only the
    // last, short read carries padding.
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(bs) * 512);
    for (;;) {
        source.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<std::size_t>(source.gcount());
        const std::size_t full = got / bs * bs;
        for (std::size_t i = 0; i < full; i += bs) EncryptBlock(chunk.data() + i);
        // A full chunk never ends the stream. If the input length is an exact multiple of the
        // chunk, the next read gets 0 bytes and the padding goes into a block of its own.
        if (got == chunk.size()) {
            dest.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(got));
            continue;
        }
        // The final (partial or empty) block: data, undefined filler (zeros here), the padding count.
        std::uint8_t* last = chunk.data() + full;
        const std::size_t rest = got - full;
        std::memset(last + rest, 0, bs - rest);
        // Example: got = 13 with 8-byte blocks gives full = 8 and rest = 5. Bytes 5 to 7 of the
        // last block become 0, then byte 7 becomes 3, and 16 bytes are written.
        last[bs - 1] = static_cast<std::uint8_t>(bs - rest);
        EncryptBlock(last);
        dest.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(full + bs));
        return;
    }
}

void TBlockCipher::DecryptStream(std::istream& source, std::ostream& dest)
{
    const int bs = BlockSize();
    // The whole ciphertext is read into memory, since the padding count is known only after the
    // last block is decrypted.
    std::vector<char> data{std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()};
    if (data.empty() || data.size() % bs != 0)
        throw Exception(WithNumber(texts::kStreamNotMultipleBefore, bs, texts::kStreamNotMultipleAfter));
    auto* bytes = reinterpret_cast<std::uint8_t*>(data.data());
    for (std::size_t i = 0; i < data.size(); i += bs) DecryptBlock(bytes + i);
    // Only the final byte is checked and the filler before it is never read, so both zero filler
    // and the value-p padding of EncryptString decrypt.
    const int pad = bytes[data.size() - 1];
    if (pad < 1 || pad > bs)
        throw Exception(WithNumber(texts::kStreamNotMultipleBefore, bs, texts::kStreamNotMultipleAfter));
    dest.write(data.data(), static_cast<std::streamsize>(data.size() - pad));
}

// ---- T64BitBlockCipher ----

std::string T64BitBlockCipher::EncryptString(std::string_view s)
{
    const std::size_t full = s.size() / 8 * 8;
    // pad is 1 to 8, never 0. An 8-byte text gains a whole block of eight 8s, and "abc" becomes
    // abc followed by five bytes of value 5.
    const std::size_t pad = 8 - s.size() % 8;
    std::string out(s.substr(0, full));
    out.append(s.substr(full));
    out.append(pad, static_cast<char>(pad));
    for (std::size_t i = 0; i < out.size(); i += 8)
        EncryptBlock(reinterpret_cast<std::uint8_t*>(out.data() + i));
    return out;
}

std::string T64BitBlockCipher::DecryptString(std::string_view s)
{
    const auto fail = [] {
        return Exception(WithNumber(texts::kNotMultipleBefore, 8, texts::kNotMultipleAfter));
    };
    if (s.empty() || s.size() % 8 != 0) throw fail();
    std::string out(s);
    auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
    // Decrypting the final block before the rest lets a bad padding count fail early. The loop
    // below then stops short of that block, so it is not decrypted twice.
    DecryptBlock(bytes + out.size() - 8);  // the last block first: it tells the padding
    const int pad = bytes[out.size() - 1];
    if (pad < 1 || pad > 8) throw fail();
    for (std::size_t i = 0; i + 8 < out.size(); i += 8) DecryptBlock(bytes + i);
    out.resize(out.size() - pad);
    return out;
}

// ---- TDESCipher ----

struct TDESCipher::Schedule {
    DES_key_schedule ks;
};

// m_subKeys is allocated before CheckKey runs. CheckKey must come before the memcpy, which reads 8
// bytes from the key.
TDESCipher::TDESCipher(std::string_view key) : m_subKeys(std::make_unique<Schedule>())
{
    CheckKey(key);
    DES_cblock k;
    std::memcpy(k, key.data(), 8);
    // The unchecked variant takes the key as it stands, without parity or weak-key checks. The
    // stack copy is wiped right after.
    DES_set_key_unchecked(&k, &m_subKeys->ks);
    OPENSSL_cleanse(k, sizeof k);
}

// Wipes the round keys before the unique_ptr frees them.
TDESCipher::~TDESCipher() { OPENSSL_cleanse(&m_subKeys->ks, sizeof m_subKeys->ks); }

void TDESCipher::EncryptBlock(std::uint8_t* block)
{
    DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(block), reinterpret_cast<DES_cblock*>(block),
                    &m_subKeys->ks, DES_ENCRYPT);
}

void TDESCipher::DecryptBlock(std::uint8_t* block)
{
    DES_ecb_encrypt(reinterpret_cast<const_DES_cblock*>(block), reinterpret_cast<DES_cblock*>(block),
                    &m_subKeys->ks, DES_DECRYPT);
}

namespace {
template <class F>
std::int64_t Block64(std::uint32_t left, std::uint32_t right, F&& apply)
{
    // Example: left 0x04030201 and right 0x08070605 give block bytes 01 to 08 in memory order.
    // After apply, the block is read back with block[7] as the most significant byte, that is, as
    // a little-endian 64-bit value.
    std::uint8_t block[8];
    for (int i = 0; i < 4; ++i) {
        block[i] = static_cast<std::uint8_t>(left >> (8 * i));
        block[4 + i] = static_cast<std::uint8_t>(right >> (8 * i));
    }
    apply(block);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | block[i];
    return static_cast<std::int64_t>(v);
}
}  // namespace

std::int64_t TDESCipher::EncryptBlock64(std::uint32_t left, std::uint32_t right)
{
    return Block64(left, right, [this](std::uint8_t* b) { EncryptBlock(b); });
}

std::int64_t TDESCipher::DecryptBlock64(std::uint32_t left, std::uint32_t right)
{
    return Block64(left, right, [this](std::uint8_t* b) { DecryptBlock(b); });
}

// ---- the password scrambler ----

ScramblerKey GetScramblerKey()
{
    // Without an App object, or with no setting installed, the built-in key is used.
    if (App::Exists())
        if (const auto* setting = App::Instance().Find<ScramblerKeySetting>()) return setting->key;
    return BuiltInKey();
}

void SetScramblerKey(std::string_view hex16)
{
    ScramblerKey key = BuiltInKey();
    // Empty text leaves the built-in key in key, which is then installed like any other and
    // replaces an earlier setting.
    if (!hex16.empty()) {
        if (hex16.size() != 16) throw Exception(texts::kBadScramblerKey);
        for (std::size_t i = 0; i < 8; ++i) {
            const int hi = HexDigit(hex16[2 * i]);
            const int lo = HexDigit(hex16[2 * i + 1]);
            // Each pair gives one byte, high digit first: "0A" gives 0*16+10 = 10. Any error is
            // raised before Install, so a bad text leaves the current key in place.
            if (hi < 0 || lo < 0) throw Exception(texts::kBadScramblerKey);
            key[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
    }
    if (App::Exists())
        App::Instance().Install(std::make_unique<ScramblerKeySetting>(ScramblerKeySetting{key}));
}

// An absent PasswordKey reads as empty and so installs the built-in key.
void LoadScramblerKeyFromConfig() { SetScramblerKey(SysConfig().ReadString("PasswordKey", "")); }

namespace {
// A fresh cipher is built on each call, so a key change takes effect on the next scramble.
// Returning the prvalue needs no copy, which matters because the copy constructor is deleted.
TDESCipher ScramblerCipher()
{
    const ScramblerKey key = GetScramblerKey();
    return TDESCipher(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
}
}  // namespace

std::string DesEncryptHex(std::string_view s)
{
    TDESCipher cipher = ScramblerCipher();
    return StrToHex(cipher.EncryptString(s));
}

std::string DesDecryptHex(std::string_view hex)
{
    TDESCipher cipher = ScramblerCipher();
    // HexToStr's output goes through DecryptString, whose length and padding checks raise the
    // errors for malformed values.
    return cipher.DecryptString(HexToStr(hex));
}

}  // namespace qs::lib
