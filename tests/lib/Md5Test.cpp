/*
 * Checks the MD5 functions three ways: digests of fixed texts compared as lowercase hex, a text
 * fed in 37-byte pieces against a single call over the whole text, and file hashing. For a file
 * that does not exist, MD5File gives the same digest as for an empty one.
 */
#include "lib/Md5.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::lib {
namespace {

TEST(Md5, Rfc1321TestSuite)
{
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The failing text is added to the message, so a mismatch names its case.
    for (const auto& c : cases) EXPECT_EQ(MD5DigestToStr(MD5String(c.text)), c.digest) << c.text;
}

TEST(Md5, UpdatesInPiecesEqualOneUpdate)
{
    const std::string text(1000, 'q');
    // MD5Init must run before the first MD5Update, and MD5Final gives the digest only once every
    // piece is in.
    MD5Context ctx;
    MD5Init(ctx);
    // 37 does not divide 1000, so the last piece is 1000 - 27*37 = 1 byte, and many pieces cross
    // the 64-byte block boundary.
    for (std::size_t i = 0; i < text.size(); i += 37)
        MD5Update(ctx, text.data() + i, std::min<std::size_t>(37, text.size() - i));
    MD5Digest d;
    MD5Final(ctx, d);
    EXPECT_EQ(d, MD5String(text));
}

TEST(Md5, Files)
{
    test::TempDir dir;
    EXPECT_EQ(MD5DigestToStr(MD5File((dir / "empty").string())), MD5DigestToStr(MD5String("")));  // missing
    dir.WriteFile("empty", "");
    EXPECT_EQ(MD5File((dir / "empty").string()), MD5String(""));
    const std::string big(200000, 'z');
    dir.WriteFile("big", big);
    EXPECT_EQ(MD5File((dir / "big").string()), MD5String(big));
    dir.WriteFile("abc", "abc");
    EXPECT_EQ(MD5DigestToStr(MD5File((dir / "abc").string())), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace qs::lib
