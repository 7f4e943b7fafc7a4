/*
 * Checks that WriteExp stores each condition text followed by a NUL byte, and that ReadExp reads
 * both texts back from the start of the stream.
 */
#include "share/api/report/Condition.h"

#include "lib/Stream.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

TEST(ModelRecords, Conditions)
{
    lib::TMemoryStream stream;
    WriteExp({"A1>0", "c1>0"}, stream);
    EXPECT_EQ(stream.Bytes(), std::string("A1>0\0c1>0\0", 10));
    stream.SetPosition(0);
    TExp exp;
    ReadExp(exp, stream);
    EXPECT_EQ(exp, (TExp{"A1>0", "c1>0"}));
}

}  // namespace
}  // namespace qs::api
