#include "tests/platform/xbase/PerlXBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace qs::test {

namespace {

std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Run(const std::vector<std::string>& args)
{
    std::string cmd = "/usr/bin/perl " + Quote(std::string(QS_SOURCE_DIR) + "/tests/platform/xbase/tools/cdx_dump.pl");
    for (const std::string& a : args) cmd += " " + Quote(a);
    cmd += " 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << cmd;
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int rc = ::pclose(p);
    EXPECT_EQ(rc, 0) << out;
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

std::vector<std::uint32_t> PerlSeek(const std::string& cdxPath, const std::string& tag, const std::string& prefix)
{
    std::istringstream in(Run({cdxPath, "-seek", tag, prefix}));
    std::vector<std::uint32_t> out;
    for (std::string line; std::getline(in, line);) out.push_back(static_cast<std::uint32_t>(std::stoul(line)));
    return out;
}

}  // namespace qs::test
