/*
 * Tests the DES block cipher, its string and stream wrappers, and the hex password scrambler built
 * on it. Hex and Bytes convert between lowercase hex text and raw bytes, so known-answer tables
 * can be written as text. Block tests encrypt and then decrypt the same buffer in place. String
 * and stream tests check padding: in the lengths shown, each plaintext gains 1 to 8 bytes, each
 * holding the pad count. The scrambler tests depend on call order: a key set through
 * SetScramblerKey or LoadScramblerKeyFromConfig is used while an App exists, and once that App is
 * gone the built-in key is used again.
 */
#include "lib/BlockCipher.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/TempDir.h"

namespace qs::lib {
namespace {

// Two lowercase digits per byte, high nibble first: byte 0xAB gives "ab".
std::string Hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string s;
    // Taking bytes as unsigned char keeps values above 0x7f positive, so the shift and mask index
    // digits in range.
    for (unsigned char b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Parses two hex digits at a time; a trailing odd digit is ignored because the loop needs both i
// and i + 1 in range.
std::string Bytes(std::string_view hex)
{
    std::string s;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        s += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return s;
}

struct DesVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Published single-DES known answers (FIPS 81 / NBS validation set and the classic worked example).
const DesVector kDesVectors[] = {
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},  // "Now is t"
    {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
    {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
};

// Each vector encrypts plain to cipher and then decrypts the result back with the same object, so
// one object serves both directions.
TEST(DesCipher, KnownAnswersBothWays)
{
    for (const auto& v : kDesVectors) {
        TDESCipher des(Bytes(v.key));
        std::string block = Bytes(v.plain);
        des.EncryptBlock(reinterpret_cast<std::uint8_t*>(block.data()));
        EXPECT_EQ(Hex(block), v.cipher) << v.key << " " << v.plain;
        des.DecryptBlock(reinterpret_cast<std::uint8_t*>(block.data()));
        EXPECT_EQ(Hex(block), v.plain);
    }
}

// Checks the word form: byte 0 of the block is the lowest byte of left and byte 4 the lowest byte
// of right. The 64-bit result holds the first four output bytes in its low half.
TEST(DesCipher, Block64UsesLittleEndianWordsOfTheBlock)
{
    const auto& v = kDesVectors[0];
    TDESCipher des(Bytes(v.key));
    const std::string plain = Bytes(v.plain);
    std::uint32_t left = 0, right = 0;
    // Counting i down from 3 shifts byte 3 in first, so byte 0 ends lowest: bytes 01 23 45 67 give
    // 0x67452301.
    for (int i = 3; i >= 0; --i) {
        left = (left << 8) | static_cast<unsigned char>(plain[i]);
        right = (right << 8) | static_cast<unsigned char>(plain[4 + i]);
    }
    const auto out = static_cast<std::uint64_t>(des.EncryptBlock64(left, right));
    std::string bytes;
    // Unpacks the result low byte first to get the block's byte order back.
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>(out >> (8 * i));
    EXPECT_EQ(Hex(bytes), v.cipher);
    const auto back = static_cast<std::uint64_t>(
        des.DecryptBlock64(static_cast<std::uint32_t>(out), static_cast<std::uint32_t>(out >> 32)));
    // The decrypted left word comes back in the low half and right in the high half.
    EXPECT_EQ(back & 0xffffffffu, left);
    EXPECT_EQ(back >> 32, right);
}

TEST(DesCipher, ShortKeyIsRefused)
{
    try {
        // Seven bytes, one short of the required eight.
        TDESCipher des("1234567");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Key must be at least 8 bytes long.");
    }
}

TEST(DesCipher, EncryptStringPadsWithTheCount)
{
    // FIPS 81's ECB example: three whole blocks, then one whole block of eights.
    TDESCipher des(Bytes("0123456789abcdef"));
    // 24 bytes is a whole number of blocks, so padding adds a full fourth block.
    const std::string c = des.EncryptString("Now is the time for all ");
    ASSERT_EQ(c.size(), 32u);
    EXPECT_EQ(Hex(c.substr(0, 24)), "3fa40e8a984d48156a271787ab8883f9893d51ec4b563b53");
    std::string last = c.substr(24);
    des.DecryptBlock(reinterpret_cast<std::uint8_t*>(last.data()));
    EXPECT_EQ(last, std::string(8, '\x08'));

    // A partial last block: the remaining bytes, then p bytes of value p.
    const std::string c5 = des.EncryptString("Now i");
    ASSERT_EQ(c5.size(), 8u);
    std::string block = c5;
    des.DecryptBlock(reinterpret_cast<std::uint8_t*>(block.data()));
    EXPECT_EQ(block, std::string("Now i\x03\x03\x03", 8));
    // DecryptString strips the padding by its count and gives the original five bytes.
    EXPECT_EQ(des.DecryptString(c5), "Now i");
}

TEST(DesCipher, DecryptStringRefusesBadLengthsAndBadPadding)
{
    TDESCipher des(Bytes("0123456789abcdef"));
    // Lengths 0, 7 and 15: the empty string is refused with the same message as the lengths that
    // are not multiples of 8.
    for (const std::string& bad : {std::string(), std::string(7, 'x'), std::string(15, 'x')}) {
        try {
            des.DecryptString(bad);
            ADD_FAILURE() << "no error for length " << bad.size();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Ciphertext is not a multiple of 8 bytes.");
        }
    }
    // A block whose decrypted last byte is 0x20 (" " of "Now is t"): not a padding count.
    EXPECT_THROW(des.DecryptString(Bytes("3fa40e8a984d4815")), Exception);
}

TEST(DesCipher, StreamsRoundTripAcrossChunks)
{
    TDESCipher des(Bytes("133457799bbcdff1"));
    // Sizes include empty, one byte short of a block, exactly one block, and values on either side
    // of 4096, some multiples of 8 and some not.
    for (std::size_t n : {0u, 7u, 8u, 4095u, 4096u, 4100u}) {
        std::string plain(n, '\0');
        // i * 7 wraps when converted to char, so the data covers many byte values, including zeros
        // that must survive the round trip.
        for (std::size_t i = 0; i < n; ++i) plain[i] = static_cast<char>(i * 7);
        std::istringstream in(plain);
        std::ostringstream enc;
        des.EncryptStream(in, enc);
        // The stream output length must equal CipherTextLength for the same input length.
        EXPECT_EQ(enc.str().size(), static_cast<std::size_t>(des.CipherTextLength(static_cast<int>(n))));
        std::istringstream in2(enc.str());
        std::ostringstream dec;
        des.DecryptStream(in2, dec);
        EXPECT_EQ(dec.str(), plain) << n;
    }
    // Nine bytes: one block and one stray byte.
    std::istringstream odd(std::string(9, 'x'));
    std::ostringstream sink;
    try {
        des.DecryptStream(odd, sink);
        FAIL();
    } catch (const Exception& e) {
        // The stream error wording differs from DecryptString's, and each test pins its own.
        EXPECT_STREQ(e.what(), "Ciphertext length is not a multiple of 8.");
    }
}

TEST(DesScrambler, LengthsAndRoundTrip)
{
    struct Case {
        std::string password;
        std::size_t digits;
    };
    // Expected digits are two per ciphertext byte. Empty and "abc" pad to one block (16 digits),
    // and eight bytes gain a full pad block (32). The four CJK characters, 12 bytes as UTF-8, pad
    // to 16 bytes (32).
    for (const Case& c : {Case{"", 16}, Case{"12345678", 32}, Case{"abc", 16}, Case{"口令密码", 32}}) {
        const std::string hex = DesEncryptHex(c.password);
        EXPECT_EQ(hex.size(), c.digits) << c.password;
        // The scrambler writes uppercase hex, unlike the Hex helper above.
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(DesDecryptHex(hex), c.password);
    }
    try {
        DesDecryptHex("0123456789ABCDE");  // 15 digits: 7 bytes
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Ciphertext is not a multiple of 8 bytes.");
    }
}

TEST(DesScrambler, KeyIsASettingWithTheBuiltInDefault)
{
    // SetScramblerKey is called below while this App exists.
    App app;
    const std::string builtIn = DesEncryptHex("secret");
    // Sixteen hex digits make an eight-byte key.
    SetScramblerKey("0123456789ABCDEF");
    const std::string other = DesEncryptHex("secret");
    EXPECT_NE(other, builtIn);
    EXPECT_EQ(DesDecryptHex(other), "secret");
    // The same key given as a setting gives the same texts as the built-in one.
    SetScramblerKey("");
    EXPECT_EQ(DesEncryptHex("secret"), builtIn);
    // Too few digits and a non-hex digit (G) are both refused.
    EXPECT_THROW(SetScramblerKey("0123"), Exception);
    EXPECT_THROW(SetScramblerKey("0123456789ABCDEG"), Exception);
}

TEST(DesScrambler, KeyFromTheConfigurationBesideTheProgram)
{
    // A fresh directory, named by the home environment variable, so each App reads system.cfg from
    // there.
    test::TempDir home;
    setenv("QUILLSTACK_HOME", home.Path().c_str(), 1);
    std::string builtIn, configured;
    {
        App app;
        LoadScramblerKeyFromConfig();  // no setting: the built-in key
        builtIn = DesEncryptHex("pw");
    }
    // The key line ends in CRLF, which the configuration reading must accept for the key to take
    // effect.
    home.WriteFile("system.cfg", "PasswordKey=0123456789ABCDEF\r\n");
    {
        // A second App in its own scope loads the file written above.
        App app;
        LoadScramblerKeyFromConfig();
        configured = DesEncryptHex("pw");
        EXPECT_EQ(DesDecryptHex(configured), "pw");
    }
    // Cleared so later tests don't read this temporary home.
    unsetenv("QUILLSTACK_HOME");
    EXPECT_NE(builtIn, configured);
    EXPECT_EQ(DesEncryptHex("pw"), builtIn);  // without an App: the built-in key
}

}  // namespace
}  // namespace qs::lib
