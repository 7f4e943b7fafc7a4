// The memory the table engine takes while a table is open, as the table grows: a unit table like the
// information report's (BBQ, USERID, BTYPE, UPID, a name and a few numbers, with the three tags of report
// tables) of 1,000, 10,000 and 100,000 units in 12 periods (a root, 100 summary units under it, the base
// units spread under those). Each size is walked by a process of its own (this program started again), so
// that its peak is its own: the unit tree of every period collected through the tree tag (the children
// of the root, then of each summary unit among them), then the whole main tag forward and back. Printed
// per size: resident memory once the table is open, its peak during the walk, the growth between the two,
// the walk's time and the index pages cached at its end. The growth should not depend on the size.
// QS_CDX_MEMORY_UNITS lists other sizes ("1000,50000").
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/RunFolder.h"
#include "bench/UnitTree.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"

namespace {

using qs::xbase::Engine;
using qs::xbase::Table;
using qs::xbase::TableIndex;

constexpr int kPeriods = 12;
using qs::bench::IsSummary;
using qs::bench::kGroups;
using qs::bench::Period;
using qs::bench::UnitId;
using qs::bench::UpidOf;

std::string Padded(std::string s, std::size_t width)
{
    s.resize(width, ' ');
    return s;
}

// The table of `units` units in every period: appended under the file lock without tags, then indexed
// in one build.
void MakeTable(const std::string& path, int units)
{
    Engine engine;
    TableIndex::Install(engine);
    auto t = Table::Create(engine, path,
                           {{"BBQ", 'C', 8, 0, true},
                            {"USERID", 'C', 18, 0, true},
                            {"BTYPE", 'C', 1, 0, true},
                            {"UPID", 'C', 18, 0, true},
                            {"ISHJ", 'C', 1, 0, true},
                            {"NAME", 'C', 40, 0, true},
                            {"N1", 'N', 12, 2, true},
                            {"N2", 'N', 12, 2, true}});
    TableIndex& x = *TableIndex::Of(*t);
    if (x.LockFile() != 0) std::abort();
    for (int p = 0; p < kPeriods; ++p) {
        for (int u = 0; u < units; ++u) {
            if (t->AppendStart() != 0) std::abort();
            t->Blank();
            t->FieldByName("BBQ")->Assign(Period(p));
            t->FieldByName("USERID")->Assign(UnitId(u));
            t->FieldByName("BTYPE")->Assign(IsSummary(u) ? "9" : "0");
            t->FieldByName("UPID")->Assign(UpidOf(u));
            t->FieldByName("ISHJ")->Assign("0");
            t->FieldByName("NAME")->Assign("单位" + std::to_string(u));
            t->FieldByName("N1")->AssignLong(u);
            if (t->Append() != 0) std::abort();
        }
    }
    x.UnlockAll();
    if (x.Reindex({{"MainIndex", "BBQ+USERID+BTYPE", ".NOT. DELETED()", qs::xbase::code::kUniqueContinue, false},
                   {"TreeIndex", "BBQ+UPID+USERID", "", 0, false},
                   {"HZINDEX", "BBQ+USERID+BTYPE+ISHJ", "", 0, false}}) != 0)
        std::abort();
}

// VmRSS and VmHWM of this process, in KiB.
std::pair<long, long> Memory()
{
    std::ifstream status("/proc/self/status");
    long rss = 0, hwm = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) rss = std::atol(line.c_str() + 6);
        if (line.starts_with("VmHWM:")) hwm = std::atol(line.c_str() + 6);
    }
    return {rss, hwm};
}

// The walk, in the process started for it: prints "rss peak seconds cachedPages".
int Walk(const std::string& path, int units)
{
    Engine engine;
    TableIndex::Install(engine);
    auto t = Table::Open(engine, path, true);
    TableIndex& x = *TableIndex::Of(*t);
    const long before = Memory().first;
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < kPeriods; ++p) {
        x.Select(x.FindTag("TreeIndex"));
        int found = 1;  // the root
        std::vector<std::string> pending{UnitId(0)};
        while (!pending.empty()) {
            const std::string prefix = Period(p) + Padded(pending.back(), 18);
            pending.pop_back();
            for (int rc = x.Seek(prefix); rc == 0; rc = x.SeekNext(prefix)) {
                ++found;
                if (t->FieldByName("BTYPE")->Str() == "9") pending.push_back(t->FieldByName("USERID")->Str());
            }
        }
        if (found != units) {
            std::fprintf(stderr, "period %d: %d of %d units\n", p, found, units);
            return 1;
        }
    }
    x.Select(x.FindTag("MainIndex"));
    std::int64_t walked = 0;
    for (int rc = t->Top(); rc == 0; rc = t->Skip(1)) ++walked;
    for (int rc = t->Bottom(); rc == 0; rc = t->Skip(-1)) ++walked;
    if (walked != 2LL * units * kPeriods) {
        std::fprintf(stderr, "main tag: %lld of %lld\n", static_cast<long long>(walked),
                     2LL * units * kPeriods);
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld %ld %.3f %zu\n", before, Memory().second, seconds, x.Cdx()->CachedPages());
    return 0;
}

// Starts this program again to walk the table; its one line of output.
std::string WalkInChild(const std::string& path, int units)
{
    int out[2];
    if (::pipe(out) != 0) std::abort();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        const std::string n = std::to_string(units);
        ::execl("/proc/self/exe", "CdxMemoryBench", "--walk", path.c_str(), n.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return text;
}

std::vector<int> Sizes()
{
    std::vector<int> sizes;
    const char* e = std::getenv("QS_CDX_MEMORY_UNITS");
    std::stringstream list(e && *e ? e : "1000,10000,100000");
    for (std::string item; std::getline(list, item, ',');)
        if (std::atoi(item.c_str()) > kGroups + 1) sizes.push_back(std::atoi(item.c_str()));
    return sizes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--walk") == 0) return Walk(argv[2], std::atoi(argv[3]));
    const std::string dir = qs::bench::MakeRunFolder("cdx-memory");
    std::printf("%9s %10s %9s %12s %12s %12s %9s %7s\n", "units", "records", "index", "open RSS", "walk peak",
                "growth", "walk", "pages");
    for (const int units : Sizes()) {
        const std::string path = dir + "/units" + std::to_string(units) + ".dbf";
        MakeTable(path, units);
        const auto index = std::filesystem::file_size(dir + "/units" + std::to_string(units) + ".cdx");
        const std::string line = WalkInChild(path, units);
        long before = 0, peak = 0;
        double seconds = 0;
        std::size_t pages = 0;
        if (std::sscanf(line.c_str(), "%ld %ld %lf %zu", &before, &peak, &seconds, &pages) != 4) {
            std::printf("%9d: the walk failed\n", units);
            continue;
        }
        std::printf("%9d %10d %6.1f MiB %8.1f MiB %8.1f MiB %8.1f MiB %7.2f s %7zu\n", units,
                    units * kPeriods, static_cast<double>(index) / 1048576.0,
                    static_cast<double>(before) / 1024.0, static_cast<double>(peak) / 1024.0,
                    static_cast<double>(peak - before) / 1024.0, seconds, pages);
        std::fflush(stdout);
        for (const char* ext : {".dbf", ".cdx"})
            std::filesystem::remove(dir + "/units" + std::to_string(units) + ext);
    }
    return 0;
}
