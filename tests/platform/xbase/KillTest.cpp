// A writer killed at random moments: a child process appends, updates and deletes records of a table with
// three tags and a memo field, one record at a time, in batches under the file lock and in bulk runs, and
// reports every change it was told is saved; the test kills it at a random point and opens the table.
// Whatever was reported saved is there, each memo is the one its record names, every tag holds exactly the
// keys of the records (after the repair the open may make), and appending again works.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "tests/support/TempDir.h"

namespace qs::xbase {
namespace {

std::vector<FieldInfo> Fields()
{
    return {{"ID", 'N', 10, 0, false},
            {"VAL", 'N', 10, 0, false},
            {"NAME", 'C', 12, 0, false},
            {"NOTE", 'M', 4, 0, true}};
}

std::vector<TagInfo> Tags()
{
    return {{"BYID", "STR(ID,10)", ".NOT. DELETED()", 0, false},
            {"BYVAL", "VAL", "", 0, false},
            {"BYNAME", "NAME+STR(ID,10)", "", 0, true}};
}

// The memo a record with this id and value carries: its length varies, so that new values take more or
// fewer blocks than the old ones.
std::string NoteFor(long id, long val)
{
    std::string unit = std::to_string(id) + ":" + std::to_string(val) + "|";
    std::string note;
    for (long i = 0; i < 1 + (id + val) % 9; ++i) note += unit + unit + unit;
    return note;
}

// The child: changes the table until it is killed, writing a line per saved change to `report`.
[[noreturn]] void Writer(const std::string& path, long firstId, unsigned seed, int report)
{
    int rc = 0;
    try {
        Engine e;
        TableIndex::Install(e);
        // Two writers take turns through the locks; on a loaded machine a batch of the other one may hold
        // them longer than the engine's half second.
        e.lockAttempts = 50;
        auto t = Table::Open(e, path);
        TableIndex& x = *TableIndex::Of(*t);
        std::mt19937 random(seed);
        std::vector<std::pair<long, std::int64_t>> mine;  // (id, record) of live records made here
        std::map<long, long> values;
        long nextId = firstId;
        std::string pending;  // lines of a batch, sent once the batch is saved
        auto say = [&](const std::string& line) { pending += line + "\n"; };
        auto send = [&] {
            if (!pending.empty() && ::write(report, pending.data(), pending.size()) < 0) ::_exit(9);
            pending.clear();
        };
        auto append = [&] {
            const long id = nextId++;
            if (t->AppendStart() != 0) throw XbaseError(0, "append");
            t->Blank();
            t->FieldByName("ID")->AssignLong(id);
            t->FieldByName("VAL")->AssignLong(0);
            t->FieldByName("NAME")->Assign("n" + std::to_string(id % 97));
            t->FieldByName("NOTE")->MemoAssign(NoteFor(id, 0));
            if (t->Append() != 0) throw XbaseError(0, "append");
            mine.emplace_back(id, t->RecNo());
            values[id] = 0;
            say("A " + std::to_string(id));
        };
        auto update = [&](bool remove) {
            if (mine.empty()) return;
            const std::size_t i = random() % mine.size();
            const auto [id, rec] = mine[i];
            if (t->Go(rec) != 0) throw XbaseError(0, "go");
            if (remove) {
                if (t->Delete() != 0) throw XbaseError(0, "delete");
                mine.erase(mine.begin() + static_cast<std::ptrdiff_t>(i));
                say("D " + std::to_string(id));
            } else {
                const long val = ++values[id];
                t->FieldByName("VAL")->AssignLong(val);
                t->FieldByName("NAME")->Assign("m" + std::to_string(val % 89));
                t->FieldByName("NOTE")->MemoAssign(NoteFor(id, val));
                say("U " + std::to_string(id) + " " + std::to_string(val));
            }
        };
        for (;;) {
            // Batches are one pick in five: they are long, so that many kills land inside one.
            const unsigned pick = random() % 20;
            if (pick < 8) {
                append();
            } else if (pick < 14) {
                update(false);
            } else if (pick < 16) {
                update(true);
            } else if (pick == 19) {
                // A bulk run: Flush inside it writes nothing held back, so only its end saves.
                BulkWrite run(*t);
                for (int k = 0; k < 24; ++k) (k % 4 == 0) ? update(k % 8 == 4) : append();
                if (t->Flush() != 0) throw XbaseError(0, "flush");
                for (int k = 0; k < 6; ++k) append();
                run.End();
            } else {
                // A batch under the file lock, saved by Flush and by letting the lock go.
                if (x.LockFile() != 0) throw XbaseError(0, "lock");
                for (int k = 0; k < 12; ++k) (k % 3 == 0) ? update(false) : append();
                if (t->Flush() != 0) throw XbaseError(0, "flush");
                send();
                for (int k = 0; k < 6; ++k) (k % 2 == 0) ? update(false) : append();
                x.UnlockAll();
                if (e.TakeErrorCode() != 0) throw XbaseError(0, "unlock");
            }
            if (t->Flush() != 0) throw XbaseError(0, "flush");
            send();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "writer: %s\n", error.what());
        rc = 3;
    } catch (...) {
        rc = 3;
    }
    ::_exit(rc);
}

struct Saved {
    std::set<long> appended;
    std::map<long, long> value;  // the highest value reported saved
    std::set<long> deleted;
};

Saved ParseReport(const std::string& text)
{
    Saved s;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // a line cut by the kill
        std::istringstream l(line);
        char op = 0;
        long id = 0, val = 0;
        l >> op >> id;
        if (op == 'A') s.appended.insert(id);
        if (op == 'U' && l >> val) s.value[id] = std::max(s.value[id], val);
        if (op == 'D') s.deleted.insert(id);
    }
    return s;
}

// A writer process and the end of the pipe it reports on.
struct Child {
    pid_t pid = -1;
    int reports = -1;
    long firstId = 0;
    std::string report;
};

Child StartWriter(const std::string& path, long firstId, unsigned seed)
{
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        Writer(path, firstId, seed, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    return {pid, pipeEnds[0], firstId, {}};
}

// Reads the child's reports until it has reported `lines` saved changes in all (or its pipe ends).
void ReadUntil(Child& c, long lines)
{
    char buf[65536];
    while (std::count(c.report.begin(), c.report.end(), '\n') < lines) {
        const ssize_t n = ::read(c.reports, buf, sizeof buf);
        if (n <= 0) break;
        c.report.append(buf, std::size_t(n));
    }
}

// Kills the child after a random pause of up to 3 ms and reads the rest of its reports. A child that
// stopped on its own failed (it runs until killed).
void Kill(Child& c, std::mt19937& random)
{
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ::kill(c.pid, SIGKILL);
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "writer ended with " << WEXITSTATUS(status);
    char buf[65536];
    for (ssize_t n; (n = ::read(c.reports, buf, sizeof buf)) > 0;) c.report.append(buf, std::size_t(n));
    ::close(c.reports);
}

// Opens the table after the kills: every change the writers reported saved is there, each memo is the one
// its record names, every tag holds exactly the keys of the records, and appending again works.
void CheckAfterKills(Engine& engine, const std::string& path, const std::vector<Child>& writers)
{
    auto t = Table::Open(engine, path);
    TableIndex& x = *TableIndex::Of(*t);
    std::vector<Saved> saved;
    for (const Child& c : writers) saved.push_back(ParseReport(c.report));
    std::map<long, std::int64_t> recordOf;
    std::vector<std::vector<std::pair<std::string, std::uint32_t>>> want(std::size_t(x.TagCount()));
    for (std::int64_t r = 1; r <= t->RecCount(); ++r) {
        ASSERT_EQ(t->Go(r), 0);
        const long id = t->FieldByName("ID")->Long();
        const long val = t->FieldByName("VAL")->Long();
        recordOf[id] = r;
        EXPECT_EQ(t->FieldByName("NOTE")->MemoStr(), NoteFor(id, val)) << "record " << r;
        for (int i = 0; i < x.TagCount(); ++i)
            if (auto key = x.TagAt(i).KeyOf(t->Record()))
                want[std::size_t(i)].emplace_back(*key, static_cast<std::uint32_t>(r));
        for (std::size_t w = 0; w < writers.size(); ++w) {
            if (id < writers[w].firstId || id >= writers[w].firstId + 1000000L) continue;
            auto v = saved[w].value.find(id);
            EXPECT_GE(val, v == saved[w].value.end() ? 0 : v->second) << "id " << id;
            EXPECT_TRUE(!saved[w].deleted.count(id) || t->Deleted()) << "id " << id;
        }
    }
    for (const Saved& s : saved)
        for (long id : s.appended) EXPECT_TRUE(recordOf.count(id)) << "saved append lost: " << id;
    for (int i = 0; i < x.TagCount(); ++i) {
        auto& w = want[std::size_t(i)];
        std::sort(w.begin(), w.end());
        EXPECT_EQ(x.TagAt(i).Cdx().Entries(), w) << x.TagAt(i).Name();
    }
    // Appending again works and goes into every tag.
    const long againId = writers.front().firstId - 1;
    ASSERT_EQ(t->AppendStart(), 0);
    t->Blank();
    t->FieldByName("ID")->AssignLong(againId);
    t->FieldByName("NAME")->Assign("again");
    t->FieldByName("NOTE")->MemoAssign(NoteFor(againId, 0));
    ASSERT_EQ(t->Append(), 0);
    ASSERT_EQ(t->Flush(), 0);
    for (int i = 0; i < x.TagCount(); ++i) {
        auto key = x.TagAt(i).KeyOf(t->Record());
        ASSERT_TRUE(key.has_value());
        EXPECT_TRUE(x.TagAt(i).Cdx().HasEntry(*key, static_cast<std::uint32_t>(t->RecNo())))
            << x.TagAt(i).Name();
    }
    const std::string cdx = x.Cdx()->Path();
    t.reset();
    CdxCheckResult check = CheckCdxFile(cdx, [](const std::string& tag) { return tag == "BYVAL" ? 'N' : 'C'; });
    for (const auto& p : check.problems) ADD_FAILURE() << p;
}

TEST(KillTest, AWriterKilledAtRandomLosesNothingSavedAndLeavesNoUnnoticedDamage)
{
    test::TempDir dir;
    const std::string path = (dir / "k.dbf").string();
    Engine engine;
    TableIndex::Install(engine);
    int repairs = 0;
    engine.onNotice = [&](const std::string&) { ++repairs; };
    std::mt19937 random(20261213);
    const int rounds = 30;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A fresh table now and then keeps the checks of each round short.
        if (round % 10 == 0) Table::Create(engine, path, Fields(), Tags());
        Child writer = StartWriter(path, (round + 1) * 1000000L, static_cast<unsigned>(random()));
        ASSERT_GT(writer.pid, 0);
        // The kill comes at a random point of the writer's work: after it reported a random number of
        // saved changes, and a random pause more. Few changes are enough: where the kill lands inside a
        // change is what the pause decides, and the table grows over ten rounds.
        ReadUntil(writer, 1 + static_cast<long>(random() % 12));
        Kill(writer, random);
        CheckAfterKills(engine, path, {writer});
        if (HasFailure()) break;
    }
    RecordProperty("repairs", repairs);
    std::printf("%d kills, %d indexes rebuilt on open\n", rounds, repairs);
}

// A table of kBatchCounted records, then a child process that appends far more than the engine holds back in
// a batch (so that most of it is on disk, uncounted) under the file lock (bulk false) or in a bulk write
// (true) and waits, the batch still running, to be killed. Its process id (0 when it did not start).
constexpr long kBatchCounted = 3;

pid_t StartBatch(Engine& engine, const std::string& path, bool bulk)
{
    Table::Create(engine, path, Fields(), Tags());
    {
        auto t = Table::Open(engine, path);
        for (long id = 1; id <= kBatchCounted; ++id) {
            if (t->AppendStart() != 0) return 0;
            t->Blank();
            t->FieldByName("ID")->AssignLong(id);
            if (t->Append() != 0) return 0;
        }
    }
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return 0;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        try {
            Engine e;
            TableIndex::Install(e);
            auto t = Table::Open(e, path);
            std::optional<BulkWrite> run;
            if (bulk)
                run.emplace(*t);
            else if (TableIndex::Of(*t)->LockFile() != 0)
                ::_exit(3);
            for (long id = 100; id < 20100; ++id) {
                if (t->AppendStart() != 0) ::_exit(3);
                t->Blank();
                t->FieldByName("ID")->AssignLong(id);
                t->FieldByName("NAME")->Assign("batch");
                if (t->Append() != 0) ::_exit(3);
            }
            if (::write(ready[1], "r", 1) != 1) ::_exit(3);
            for (;;) ::pause();  // with the table open, in the batch
        } catch (...) {
            ::_exit(3);
        }
    }
    ::close(ready[1]);
    char c = 0;
    const bool started = pid > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (started) return pid;
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return 0;
}

void KillBatch(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// The size of a table file that ends with its end mark right after `count` records.
std::uintmax_t EndOf(Table& t, std::int64_t count)
{
    return static_cast<std::uintmax_t>(t.HeaderLength()) +
           static_cast<std::uintmax_t>(count * t.RecordLength()) + 1;
}

// A writer killed in the middle of a long batch under the file lock (or a bulk write, which holds it): the
// records it had written but not yet counted lie past the counted ones. The next append, by itself or in a
// batch of its own, leaves the file ending with its end mark right after the counted records, and the table
// reads as before plus that record.
TEST(KillTest, AnAppendAfterABatchKilledHalfWayLeavesNothingPastTheEndMark)
{
    test::TempDir dir;
    const std::string path = (dir / "k.dbf").string();
    Engine engine;
    TableIndex::Install(engine);
    engine.onNotice = [](const std::string&) {};  // the index the killed writer left marked is rebuilt
    for (const int mode : {0, 1, 2}) {
        // The killed writer holds the file lock itself (1) or runs a bulk write (2); the next append is
        // made by itself (0) or in a batch.
        const bool batch = mode > 0;
        SCOPED_TRACE(batch ? "next append in a batch" : "next append by itself");
        const pid_t writer = StartBatch(engine, path, mode == 2);
        ASSERT_GT(writer, 0) << "the batch did not run";
        KillBatch(writer);
        const std::uintmax_t left = std::filesystem::file_size(path);

        auto t = Table::Open(engine, path);
        ASSERT_EQ(t->RecCount(), kBatchCounted);
        ASSERT_GT(left, EndOf(*t, kBatchCounted) + 1000u * t->RecordLength())
            << "the killed batch left nothing on disk";
        TableIndex& x = *TableIndex::Of(*t);
        if (batch) {
            ASSERT_EQ(x.LockFile(), 0);
        }
        ASSERT_EQ(t->AppendStart(), 0);
        t->Blank();
        t->FieldByName("ID")->AssignLong(kBatchCounted + 1);
        ASSERT_EQ(t->Append(), 0);
        if (batch) x.UnlockAll();
        ASSERT_EQ(t->Flush(), 0);
        EXPECT_EQ(engine.TakeErrorCode(), 0);
        t->Close();

        EXPECT_EQ(std::filesystem::file_size(path), EndOf(*t, kBatchCounted + 1));
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::fseek(f, -1, SEEK_END);
        EXPECT_EQ(std::fgetc(f), 0x1A);
        std::fclose(f);
        t = Table::Open(engine, path);
        ASSERT_EQ(t->RecCount(), kBatchCounted + 1);
        for (std::int64_t r = 1; r <= kBatchCounted + 1; ++r) {
            ASSERT_EQ(t->Go(r), 0);
            EXPECT_EQ(t->FieldByName("ID")->Long(), r);
        }
    }
}

// The same killed batch, the table opened again without appending: opened for writing, the records never
// counted are cut off (after the index the killed writer left marked is rebuilt), so that a reader that
// counts records by the file's size finds the counted ones and the end mark. Opened while the batch still
// runs, the file stays as it is: the records are the running writer's.
TEST(KillTest, OpeningATableForWritingCutsOffWhatAKilledBatchLeftUncounted)
{
    test::TempDir dir;
    const std::string path = (dir / "k.dbf").string();
    Engine engine;
    TableIndex::Install(engine);
    int rebuilt = 0;
    engine.onNotice = [&](const std::string&) { ++rebuilt; };
    struct Case {
        const char* what;
        bool bulk;
        bool killed;  // before the open; else after it
    };
    const Case cases[] = {
        {"a killed bulk write", true, true},
        {"a killed batch under the file lock", false, true},
        {"a bulk write at work", true, false},
        {"a batch under the file lock at work", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t writer = StartBatch(engine, path, c.bulk);
        ASSERT_GT(writer, 0) << "the batch did not run";
        if (c.killed) KillBatch(writer);
        const std::uintmax_t left = std::filesystem::file_size(path);
        rebuilt = 0;
        auto t = Table::Open(engine, path);
        ASSERT_EQ(t->RecCount(), kBatchCounted);
        EXPECT_GT(left, EndOf(*t, kBatchCounted) + 1000u * t->RecordLength())
            << "the batch left nothing on disk";
        const std::uintmax_t size = std::filesystem::file_size(path);
        if (c.killed) {
            EXPECT_EQ(rebuilt, 1);
            EXPECT_EQ(size, EndOf(*t, kBatchCounted));
            // A reader that counts by the file's size: whole records between the header and the end mark.
            const std::uintmax_t bySize = (size - 1 - static_cast<std::uintmax_t>(t->HeaderLength())) /
                                          static_cast<std::uintmax_t>(t->RecordLength());
            EXPECT_EQ(bySize, static_cast<std::uintmax_t>(kBatchCounted));
            std::FILE* f = std::fopen(path.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            std::fseek(f, -1, SEEK_END);
            EXPECT_EQ(std::fgetc(f), 0x1A);
            std::fclose(f);
        } else {
            EXPECT_EQ(rebuilt, 0);
            EXPECT_EQ(size, left);
        }
        for (std::int64_t r = 1; r <= kBatchCounted; ++r) {
            ASSERT_EQ(t->Go(r), 0);
            EXPECT_EQ(t->FieldByName("ID")->Long(), r);
        }
        t.reset();
        if (!c.killed) KillBatch(writer);
    }
}

// Two writers on one table, taking turns through the locks; one is killed at a random point. The other
// goes on (it finds what the killed one left half-done when it next takes the index lock for a change, and
// rebuilds the tags first: nobody else has the table open), and is killed in turn; then the table holds
// what both reported saved and its tags follow it.
TEST(KillTest, OneOfTwoWritersKilledLeavesTheOtherWorkingAndNoUnnoticedDamage)
{
    test::TempDir dir;
    const std::string path = (dir / "k.dbf").string();
    Engine engine;
    TableIndex::Install(engine);
    std::mt19937 random(20261214);
    const int rounds = 16;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round % 8 == 0) Table::Create(engine, path, Fields(), Tags());
        std::vector<Child> writers;
        for (int w = 0; w < 2; ++w) {
            writers.push_back(
                StartWriter(path, (2 * round + w + 1) * 1000000L, static_cast<unsigned>(random())));
            ASSERT_GT(writers.back().pid, 0);
        }
        ReadUntil(writers[0], 1 + static_cast<long>(random() % 12));
        Kill(writers[0], random);
        // The survivor keeps saving changes after the kill.
        const long before = std::count(writers[1].report.begin(), writers[1].report.end(), '\n');
        ReadUntil(writers[1], before + 3 + static_cast<long>(random() % 6));
        EXPECT_GE(std::count(writers[1].report.begin(), writers[1].report.end(), '\n'), before + 3)
            << "the other writer stopped after the kill";
        Kill(writers[1], random);
        CheckAfterKills(engine, path, writers);
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace qs::xbase
