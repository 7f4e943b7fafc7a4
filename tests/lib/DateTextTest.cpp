/*
 * Checks that DateTimeToText writes a TDateTime as "YYYY-MM-DD HH:MM:SS" text that
 * TryTextToDateTime reads back to the same value. It also checks which text forms
 * TryTextToDateTime accepts and which it refuses.
 */
#include <gtest/gtest.h>

#include "lib/DateUtils.h"

namespace qs::lib {
namespace {

TDateTime At(int year, int month, int day, int hour, int minute, int second)
{
    // Adds the time of day to the date's value as a fraction of an 86400-second day; 12:00:01 adds
    // 43201/86400.
    return EncodeDate(year, month, day) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

TEST(DateText, WrittenTextsReadBackEqual)
{
    for (TDateTime value :
         {At(2024, 2, 29, 0, 0, 0), At(1999, 12, 31, 23, 59, 59), At(1, 1, 1, 12, 0, 1), NowLocal()}) {
        TDateTime back = 0;
        ASSERT_TRUE(TryTextToDateTime(DateTimeToText(value), back)) << DateTimeToText(value);
        // The round trip must be exact, with no tolerance, so the text must carry enough to
        // rebuild the value bit for bit.
        EXPECT_EQ(back, value) << DateTimeToText(value);
    }
    EXPECT_EQ(DateTimeToText(At(2024, 3, 1, 13, 5, 9)), "2024-03-01 13:05:09");
    // A value a hair below midnight is the next day, not "24:00:00".
    EXPECT_EQ(DateTimeToText(EncodeDate(2024, 3, 2) - 1e-9), "2024-03-02 00:00:00");
}

TEST(DateText, ReadingForms)
{
    struct Case {
        const char* text;
        bool ok;
        TDateTime value;
    };
    for (const Case& c : {Case{"2020/1/2", true, EncodeDate(2020, 1, 2)},
                          {" 2020-01-02 03:04 ", true, At(2020, 1, 2, 3, 4, 0)},
                          {"2020-01-02 03:04:05", true, At(2020, 1, 2, 3, 4, 5)},
                          {"2023-02-29", false, 0},
                          {"2020-01-02 24:00:00", false, 0},
                          {"2020-01-02 03:04:05x", false, 0},
                          {"yesterday", false, 0},
                          {"", false, 0}}) {
        // Starts at -1 so that an accepted text must overwrite it. For a refused text the value is
        // not checked.
        TDateTime value = -1;
        EXPECT_EQ(TryTextToDateTime(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

}  // namespace
}  // namespace qs::lib
