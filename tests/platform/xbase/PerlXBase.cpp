/*
 * Runs the Perl index dumper script from the source tree through RunProgram and turns its printed
 * lines into values a test can compare. Run builds the command line, expects the program to exit
 * with 0 and returns its output. PerlDump splits each line into tag, key and record number;
 * PerlSeek passes "-seek", the tag and a prefix, and reads one record number per line.
 */
#include "tests/platform/xbase/PerlXBase.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/RunProgram.h"

namespace qs::test {

namespace {

std::string Run(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"/usr/bin/perl",
                                  std::string(QS_SOURCE_DIR) + "/tests/platform/xbase/tools/cdx_dump.pl"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    // The output goes into the failure message, so a failing script shows what it printed.
    EXPECT_EQ(RunProgram(argv, out), 0) << out;
    return out;
}

}  // namespace

std::vector<PerlEntry> PerlDump(const std::string& cdxPath, const std::vector<std::string>& types)
{
    std::vector<std::string> args{cdxPath};
    args.insert(args.end(), types.begin(), types.end());
    std::istringstream in(Run(args));
    std::vector<PerlEntry> out;
    for (std::string line; std::getline(in, line);) {
        // Splitting at the first and the last tab lets a key that holds tabs come through whole.
        auto t1 = line.find('\t'), t2 = line.rfind('\t');
        if (t1 == std::string::npos || t2 == t1) {
            ADD_FAILURE() << "unexpected line from the reader: " << line;
            continue;
        }
        out.push_back(PerlEntry{line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1),
                                static_cast<std::uint32_t>(std::stoul(line.substr(t2 + 1)))});
    }
    return out;
}

std::vector<std::uint32_t> PerlSeek(const std::string& cdxPath, const std::string& tag,
                                    const std::string& prefix)
{
    std::istringstream in(Run({cdxPath, "-seek", tag, prefix}));
    std::vector<std::uint32_t> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(static_cast<std::uint32_t>(std::stoul(line)));
    return out;
}

}  // namespace qs::test
