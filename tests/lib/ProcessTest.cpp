/*
 * Runs RunAndCapture on small commands and checks five behaviours. Standard output and standard
 * error are merged in order, arguments reach the program without a shell, NUL bytes are dropped,
 * standard input is empty, and a program that cannot start gives empty text.
 */
#include "lib/Process.h"

#include <gtest/gtest.h>

namespace {

using qs::lib::RunAndCapture;

TEST(RunAndCapture, CapturesStandardOutputAndErrorInOrder)
{
    EXPECT_EQ(RunAndCapture({"/bin/sh", "-c", "echo out; echo err >&2; echo out2"}), "out\nerr\nout2\n");
}

TEST(RunAndCapture, ArgumentsReachTheProgramUnchanged)
{
    // Nothing here is interpreted: no word splitting, no substitution, no command separator.
    EXPECT_EQ(RunAndCapture({"printf", "%s|", "a b", "$(echo x)", ";", "*", "'q'"}),
              "a b|$(echo x)|;|*|'q'|");
}

TEST(RunAndCapture, SkipsNulBytes) { EXPECT_EQ(RunAndCapture({"printf", "a\\000b\\000"}), "ab"); }

TEST(RunAndCapture, StandardInputIsEmpty) { EXPECT_EQ(RunAndCapture({"cat"}), ""); }

TEST(RunAndCapture, ProgramThatCannotStartGivesEmptyText)
{
    EXPECT_EQ(RunAndCapture({"/nonexistent/program"}), "");
    // An empty argument list is treated like a program that cannot start.
    EXPECT_EQ(RunAndCapture({}), "");
}

}  // namespace
