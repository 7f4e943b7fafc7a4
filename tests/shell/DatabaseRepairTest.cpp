// The database repair: raw records of damaged tables copied into new ones (checked with dbfread, an
// independent reader), the rebuild's backup, cancel, failure and kill, and the key-field repair.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "formula/Install.h"
#include "lib/uProgress.h"
#include "platform/base/App.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Bytes.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/task/Task.h"
#include "shell/DatabaseRepair.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/KillCheck.h"
#include "tests/support/api/SampleTaskFixture.h"

namespace qs::shell {
namespace {

namespace stdfs = std::filesystem;

// Records what the repair reports to the progress interface. `AddMessage` lines go to `log`.
// `SetRange` on bar 0 stores its high end in `max`, and on any other bar in `tables`; only bar 0's
// position is kept. `_AddRef` and `_Release` return -1 without counting, since each test owns its
// instance.
class RepairProgress : public lib::IProgress {
public:
    std::int32_t _AddRef() noexcept override { return -1; }
    std::int32_t _Release() noexcept override { return -1; }
    void SetCaption(const std::string&) override {}
    void SetHint(const std::string&) override {}
    void AddMessage(const std::string& text) override { log.push_back(text); }
    void SetRange(int, int high, int, int bar) override { (bar == 0 ? max : tables) = high; }
    void StepBy(int, int) override {}
    void StepIt(int) override {}
    void SetPosition(int value, int bar) override
    {
        if (bar == 0) position = value;
    }
    int GetMax(int) override { return max; }
    int GetPosition(int) override { return position; }
    // Each call counts a look. With `cancelAfter` 2, the first two calls return false and every
    // later call returns true; at -1 it never returns true.
    bool Cancelled() override { return cancelAfter >= 0 && ++looks > cancelAfter; }
    void CheckCancel() override {}
    void ProcessMessages() override {}
    lib::TWindowHandle GetHandle() override { return 0; }

    std::vector<std::string> log;
    int max = -1, tables = -1, position = -1, looks = 0;
    int cancelAfter = -1;  // the look after which Cancelled answers true; -1 never
};

// Six fields of different types. NOTE and BLOB are memo fields, stored outside the .dbf, so damage
// to the memo file can cost them while the other fields survive.
std::vector<xbase::FieldInfo> RepairFields()
{
    return {{"ID", 'N', 6, 0, false},   {"NAME", 'C', 10, 0, false}, {"NOTE", 'M', 4, 0, true},
            {"BLOB", 'G', 4, 0, false}, {"AMT", 'B', 8, 2, false},   {"CNT", 'I', 4, 0, false}};
}

// Odd ids get a short text and even ids a run of 'n's, 40 per id. For example, id 2 gets 80 bytes
// and id 4 gets 160, so notes differ in length.
std::string RepairNote(int id) { return id % 2 ? "备注" + std::to_string(id) : std::string(40 * id, 'n'); }

// A table of `count` records (ids 1..count), memos varying in length, record 3 deleted when there is one.
void MakeRepairTable(const std::string& path, int count)
{
    xbase::Engine engine;
    auto t = xbase::Table::Create(engine, path, RepairFields());
    t->SetSoleWriter(true);
    for (int id = 1; id <= count; ++id) {
        ASSERT_EQ(t->AppendStart(), 0);
        t->Blank();
        t->FieldByName("ID")->AssignLong(id);
        t->FieldByName("NAME")->Assign("名" + std::to_string(id));
        t->FieldByName("NOTE")->Assign(RepairNote(id));
        // BLOB starts with a zero byte, so the copy must carry memo bytes as binary, not as text
        // ending at the first zero.
        t->FieldByName("BLOB")->MemoAssignBytes(std::string(1, '\0') + std::to_string(id));
        t->FieldByName("AMT")->AssignDouble(id + 0.25);
        t->FieldByName("CNT")->AssignLong(-id);
        ASSERT_EQ(t->Append(), 0);
    }
    t->SetSoleWriter(false);
    // Record 3 is deleted, which is why the intact copy expects ids 1, 2, 4 and 5.
    if (count >= 3) {
        ASSERT_EQ(t->Go(3), 0);
        ASSERT_EQ(t->Delete(), 0);
    }
    t->Close();
}

// Creates the target table with the same fields as the damaged one, using an engine of its own.
// `Close` closes and drops the table, so a later `CreateAt` starts over.
class PlainMaker : public ITableMaker {
public:
    xbase::Table& CreateAt(const std::string& path) override
    {
        m_table = xbase::Table::Create(m_engine, path, RepairFields());
        return *m_table;
    }
    void Close() override
    {
        if (m_table) m_table->Close();
        m_table.reset();
    }

private:
    xbase::Engine m_engine;
    std::unique_ptr<xbase::Table> m_table;
};

// Record number -> field -> value as dbfread shows it (tests/platform/xbase/tools/dbf_read.py).
std::map<int, std::map<std::string, std::string>> ReadWithDbfread(const std::string& path)
{
    // Runs the Python reader on the table and fails the test if it exits with any status other
    // than 0, printing its output.
    std::string out;
    EXPECT_EQ(
        qs::test::RunProgram(
            {"/usr/bin/python3", std::string(QS_SOURCE_DIR) + "/tests/platform/xbase/tools/dbf_read.py", path},
            out),
        0)
        << out;
    std::map<int, std::map<std::string, std::string>> rows;
    std::istringstream in(out);
    std::string line;
    // The first output line is a header and is skipped.
    std::getline(in, line);
    // Each line is record number, field and value, separated by tabs; a line with fewer than two
    // tabs is skipped. For example, "1\tID\tI:1" sets `rows[1]["ID"]` to "I:1".
    while (std::getline(in, line)) {
        const std::size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        if (t2 == std::string::npos) continue;
        rows[std::stoi(line.substr(0, t1))][line.substr(t1 + 1, t2 - t1 - 1)] = line.substr(t2 + 1);
    }
    return rows;
}

std::string Hex(std::string_view bytes)
{
    // Two lower-case hex digits per byte: a zero byte followed by '1' gives "0031".
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) s += {digits[c >> 4], digits[c & 15]};
    return s;
}

// What dbfread should show of the record with this id when its note survived (or not).
std::map<std::string, std::string> ExpectedRow(int id, bool note)
{
    // A live record shows a blank deletion mark, and a lost note shows as "none". BLOB is left out
    // because it depends on the memo file and is checked separately.
    return {{"_DELETED", " "},
            {"ID", "I:" + std::to_string(id)},
            {"NAME", "S:" + Hex("名" + std::to_string(id))},
            {"NOTE", note ? "S:" + Hex(RepairNote(id)) : "none"},
            {"AMT", "F:" + std::to_string(id) + ".25"},
            {"CNT", "I:" + std::to_string(-id)}};
}

// Overwrites bytes in place at `at`; the file keeps its size.
void PatchBytes(const std::string& path, std::uint64_t at, std::string_view bytes)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The value as four little-endian bytes, the form the table stores memo block numbers in.
std::string Le32(std::uint32_t v)
{
    std::string s(4, '\0');
    xbase::PutLe32(reinterpret_cast<unsigned char*>(s.data()), v);
    return s;
}

// `damage` gets the header length, record length and NOTE's offset within a record. The test takes
// these from the freshly made target, whose fields match the damaged table's.
struct DamageCase {
    const char* name;
    std::function<void(const std::string& dbf, const std::string& fpt, int header, int width, int noteAt)> damage;
    std::vector<int> ids;     // the records expected, in order
    std::set<int> lostNotes;  // of which the note could not be read
    bool noMemoFile = false;  // no memo of any record can be read
};

// For each case, a five-record table is damaged, its readable records are copied into a new table,
// and the result is read back with the independent reader. Cutting the file at header + 4 × width
// + width / 2 leaves record 5 half present, so only 1, 2 and 4 remain. An end mark at record 2's
// first byte loses record 2 alone, and the copy reads on past it.
TEST(CopyRawRecordsTest, DamagedTablesGiveTheReadableRecords)
{
    const std::vector<DamageCase> cases = {
        {"intact", [](auto&, auto&, int, int, int) {}, {1, 2, 4, 5}, {}},
        {"last record cut",
         [](const std::string& dbf, auto&, int header, int width, int) {
             stdfs::resize_file(dbf,
                                std::uint64_t(header) + std::uint64_t(width) * 4 + std::uint64_t(width) / 2);
         },
         {1, 2, 4},
         {}},
        {"end mark as first byte",
         [](const std::string& dbf, auto&, int header, int width, int) {
             PatchBytes(dbf, std::uint64_t(header) + std::uint64_t(width), "\x1a");
         },
         {1, 4, 5},
         {}},
        {"record count and header garbage",
         [](const std::string& dbf, auto&, int, int, int) { PatchBytes(dbf, 4, "\xff\xff\xff\x7f\x01\x00"); },
         {1, 2, 4, 5},
         {}},
        {"memo number past the end",
         [](const std::string& dbf, auto&, int header, int, int noteAt) {
             PatchBytes(dbf, std::uint64_t(header) + std::uint64_t(noteAt), Le32(0x7fffffff));
         },
         {1, 2, 4, 5},
         {1}},
        {"memo length past the end",
         [](const std::string& dbf, const std::string& fpt, int header, int width, int noteAt) {
             std::ifstream in(dbf, std::ios::binary);
             in.seekg(header + width + noteAt);
             char b[4];
             in.read(b, 4);
             const std::uint32_t block = xbase::GetLe32(reinterpret_cast<unsigned char*>(b));
             std::ifstream f(fpt, std::ios::binary);
             unsigned char head[8];
             f.read(reinterpret_cast<char*>(head), 8);
             const std::uint32_t size = std::uint32_t(head[6]) << 8 | head[7];
             PatchBytes(fpt, std::uint64_t(block) * size + 4, "\x7f\xff\xff\xf0");
         },
         {1, 2, 4, 5},
         {2}},
        {"memo file block size zero",
         [](auto&, const std::string& fpt, int, int, int) { PatchBytes(fpt, 6, std::string(2, '\0')); },
         {1, 2, 4, 5},
         {1, 2, 4, 5},
         true},
        {"memo file missing",
         [](auto&, const std::string& fpt, int, int, int) { stdfs::remove(fpt); },
         {1, 2, 4, 5},
         {1, 2, 4, 5},
         true},
        {"only the header",
         [](const std::string& dbf, auto&, int header, int, int) {
             stdfs::resize_file(dbf, std::uint64_t(header));
         },
         {},
         {}},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        qs::test::TempDir dir;
        // The memo file lies beside the table, under the same name with .fpt.
        const std::string old = (dir / "old.dbf").string(), fpt = (dir / "old.fpt").string();
        MakeRepairTable(old, 5);
        PlainMaker maker;
        xbase::Table& target = maker.CreateAt((dir / "new.dbf").string());
        // Damage is applied after the target is made, because the damage offsets are taken from
        // the target's layout.
        c.damage(old, fpt, target.HeaderLength(), target.RecordLength(), target.FieldByName("NOTE")->Offset());
        RepairProgress progress;
        const TRawCopyResult result = CopyRawRecords(old, target, &progress, nullptr);
        maker.Close();
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(result.appended, static_cast<std::int64_t>(c.ids.size()));
        // The bar must end full even when records were lost.
        EXPECT_EQ(progress.position, progress.max) << "the bar ends full";

        const auto rows = ReadWithDbfread((dir / "new.dbf").string());
        // The new table's record numbers run from 1 in the order of the case's ids, so record
        // `rec` must hold the `rec`-th expected id.
        ASSERT_EQ(rows.size(), c.ids.size());
        int rec = 0;
        for (int id : c.ids) {
            const auto& row = rows.at(++rec);
            for (const auto& [field, value] : ExpectedRow(id, !c.lostNotes.count(id)))
                EXPECT_EQ(row.at(field), value) << "record " << rec << " field " << field;
            if (!c.noMemoFile) {
                EXPECT_EQ(row.at("BLOB"), "B:" + Hex(std::string(1, '\0') + std::to_string(id))) << rec;
            }
        }
    }
}

// With `cancelAfter` 2, the copy stops partway. The callback sees each record appended, in order:
// ids 1 and 2, then 4 onward because record 3 was deleted. For example, `seen[2]` is 4.
TEST(CopyRawRecordsTest, CancelStopsBetweenRecordsAndCallbackSeesEachNewRecord)
{
    qs::test::TempDir dir;
    const std::string old = (dir / "old.dbf").string();
    MakeRepairTable(old, 1000);
    PlainMaker maker;
    xbase::Table& target = maker.CreateAt((dir / "new.dbf").string());
    std::vector<std::int64_t> seen;
    RepairProgress progress;
    progress.cancelAfter = 2;
    const TRawCopyResult result = CopyRawRecords(
        old, target, &progress, [&](xbase::Table& t) { seen.push_back(t.FieldByName("ID")->Long()); });
    EXPECT_TRUE(result.cancelled);
    EXPECT_GT(result.appended, 0);
    EXPECT_LT(result.appended, 999);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(result.appended));
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], std::int64_t(i < 2 ? i + 1 : i + 2));
    maker.Close();
}

// In these cases, control characters are removed from BBQ, USERID and SHTAG. In a numbered period
// each dash becomes '0': "2024-01" gives "2024001", and "20\t24-1" gives "202401". NAME is left as
// it was, and without numbering the dash stays.
TEST(RepairKeyFieldsTest, KeyFieldsLoseControlCharactersAndNumberedPeriodsTheirDashes)
{
    struct Case {
        const char* field;
        std::string before;
        bool numbered;
        std::string after;
    };
    const Case cases[] = {
        {"BBQ", "2024-01", true, "2024001"},
        {"BBQ", "2024-01", false, "2024-01"},
        {"BBQ", "20\t24-1", true, "202401"},
        {"USERID",
         "ab\x01"
         "c\x1f",
         false, "abc"},
        {"SHTAG", "\x02x", false, "x"},
        {"NAME",
         "a\x01"
         "b",
         true,
         "a\x01"
         "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.before);
        qs::test::TempDir dir;
        xbase::Engine engine;
        auto t =
            xbase::Table::Create(engine, (dir / "k.dbf").string(),
                                 {{"BBQ", 'C', 8}, {"USERID", 'C', 8}, {"SHTAG", 'C', 4}, {"NAME", 'C', 6}});
        ASSERT_EQ(t->AppendStart(), 0);
        t->Blank();
        t->FieldByName(c.field)->AssignRaw(c.before);
        ASSERT_EQ(t->Append(), 0);
        RepairKeyFields(*t, c.numbered);
        ASSERT_EQ(t->Flush(), 0);
        ASSERT_EQ(t->Go(1), 0);
        // Character fields are stored padded with spaces to their length, so the expected value is
        // padded the same way.
        std::string want = c.after;
        want.resize(static_cast<std::size_t>(t->FieldByName(c.field)->Length()), ' ');
        EXPECT_EQ(t->FieldByName(c.field)->Raw(), want);
    }
}

// Maps each file's path relative to `folder` to its full contents, so two snapshots compare byte
// for byte.
std::map<std::string, std::string> FileHashes(const stdfs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : stdfs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[stdfs::relative(e.path(), folder).string()] = qs::test::ReadFileBytes(e.path());
    return files;
}

// The live records as the engine reads them: id -> note.
std::map<std::int64_t, std::string> LiveRecords(const std::string& path)
{
    // Collects the records that are not deleted, keyed by ID, each with its note's memo bytes.
    xbase::Engine engine;
    auto t = xbase::Table::Open(engine, path, true);
    std::map<std::int64_t, std::string> rows;
    for (int rc = t->Top(); rc == 0 && !t->Eof(); rc = t->Skip())
        if (!t->Deleted()) rows[t->FieldByName("ID")->Long()] = t->FieldByName("NOTE")->MemoBytes();
    return rows;
}

// After the rebuild, the live records are unchanged and the deleted one is gone: 19 of 20 remain.
// The backup folder holds byte copies of every file the table had. No file with ".repair" in its
// name is left beside the table, and the last progress message reports the table done.
TEST(RebuildTableTest, RebuildKeepsABackupAndLeavesNoStagedFiles)
{
    qs::test::TempDir dir;
    const std::string table = (dir / "data/main/t.dbf").string();
    stdfs::create_directories(dir / "data/main");
    MakeRepairTable(table, 20);
    const auto before = FileHashes(dir / "data/main");
    const auto live = LiveRecords(table);
    PlainMaker maker;
    RepairProgress progress;
    EXPECT_EQ(RebuildTable({table, (dir / "data/main/~main/t.dbf").string(), false, true}, maker, &progress),
              TRebuildOutcome::Rebuilt);
    EXPECT_EQ(LiveRecords(table), live);
    xbase::Engine engine;
    EXPECT_EQ(xbase::Table::Open(engine, table)->RecCount(), 19) << "the deleted record is gone";
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(qs::test::ReadFileBytes(dir / "data/main/~main" / name), bytes) << name;
    for (const auto& e : stdfs::directory_iterator(dir / "data/main"))
        EXPECT_EQ(e.path().filename().string().find(".repair"), std::string::npos) << e.path();
    EXPECT_EQ(progress.log.back(), "数据库文件：t.dbf整理完毕！");
}

// A table that does not exist is created empty, and no backup folder is made.
TEST(RebuildTableTest, MissingTableIsOnlyCreated)
{
    qs::test::TempDir dir;
    PlainMaker maker;
    EXPECT_EQ(
        RebuildTable({(dir / "t.dbf").string(), (dir / "~main/t.dbf").string(), false, true}, maker, nullptr),
        TRebuildOutcome::Created);
    EXPECT_TRUE(LiveRecords((dir / "t.dbf").string()).empty());
    EXPECT_FALSE(stdfs::exists(dir / "~main"));
}

// The target file exists before the exception, so the rebuild must also cope with a half-made new
// table.
class FailingMaker : public PlainMaker {
public:
    xbase::Table& CreateAt(const std::string& path) override
    {
        xbase::Table& t = PlainMaker::CreateAt(path);
        throw Exception("disk full while making " + t.Path());
    }
};

// Four ways the rebuild can stop: a cancel, a failing maker, a backup path blocked by a file, and
// the table held open by another program. In each, the folder's files must end byte-identical to
// before.
TEST(RebuildTableTest, CancelOrFailureLeavesTheOriginalFiles)
{
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        qs::test::TempDir dir;
        stdfs::create_directories(dir / "main");
        const std::string table = (dir / "main/t.dbf").string();
        MakeRepairTable(table, 500);
        const auto before = FileHashes(dir / "main");
        RepairProgress progress;
        const TRebuildRequest request{table, (dir / "backup/t.dbf").string(), false, true};
        if (run == 0) {
            progress.cancelAfter = 2;
            PlainMaker maker;
            EXPECT_EQ(RebuildTable(request, maker, &progress), TRebuildOutcome::Cancelled);
            EXPECT_EQ(progress.log.back(), "数据库整理中途被终止，正在回滚数据库，请稍后...");
        } else if (run == 1) {
            FailingMaker maker;
            EXPECT_THROW(RebuildTable(request, maker, &progress), Exception);
        } else if (run == 2) {
            // The backup cannot be made: a file stands where its folder should be.
            std::ofstream(dir / "backup") << "x";
            PlainMaker maker;
            try {
                RebuildTable(request, maker, &progress);
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_NE(std::string(e.what()).find("t.dbf"), std::string::npos) << e.what();
            }
        } else {
            // Another program has the table open: it would go on saving into the old files.
            qs::test::TTableHeldElsewhere other(table);
            ASSERT_TRUE(other.Holding());
            PlainMaker maker;
            try {
                RebuildTable(request, maker, &progress);
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_EQ(std::string(e.what()), "无法删除:" + table + "可能其他程序正在使用!");
            }
            EXPECT_FALSE(stdfs::exists(dir / "backup"));
        }
        EXPECT_EQ(FileHashes(dir / "main"), before);
    }
}

// Models a rebuild cut off after its commit. A six-record table, with record 3 deleted, sits under
// the rebuilt-stage name beside a two-record table. Opening the table must adopt the staged one:
// five live records, the notes from its memo file, and no ".repair" files left.
TEST(RebuildTableTest, OpenFinishesARebuildCutOffAfterItsCommit)
{
    qs::test::TempDir dir;
    const std::string table = (dir / "t.dbf").string();
    MakeRepairTable(table, 2);
    MakeRepairTable(xbase::StagedTablePath(table, xbase::Table::kRebuildStage), 6);
    stdfs::rename(xbase::StagedTablePath(table, xbase::Table::kRebuildStage),
                  xbase::StagedTablePath(table, xbase::Table::kRebuiltStage));
    const auto rows = LiveRecords(table);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.at(6), RepairNote(6)) << "the memo file came with the table";
    for (const auto& e : stdfs::directory_iterator(dir.Path()))
        EXPECT_EQ(e.path().filename().string().find(".repair"), std::string::npos) << e.path();
}

// A repair killed at any moment: the table opens with exactly the live records it had, from the old files or
// the rebuilt ones, never a mix.
TEST(RebuildTableTest, KillDuringTheRebuildKeepsTheRecords)
{
    // From the backup copy through the record copy to the commit (the copy takes about half a second here;
    // a fork of this process takes longer than that).
    const int delaysMs[] = {3, 250, 800};
    for (int delay : delaysMs) {
        SCOPED_TRACE(delay);
        qs::test::TempDir dir;
        const std::string table = (dir / "t.dbf").string();
        MakeRepairTable(table, 800);
        const auto live = LiveRecords(table);
        const auto before = FileHashes(dir.Path());
        // The child runs the rebuild and leaves through `_exit`: status 2 on an exception, 0
        // otherwise. `_exit` means it never returns into the test loop and runs neither
        // destructors nor exit handlers of the forked process.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                PlainMaker maker;
                RebuildTable({table, (dir / "~main/t.dbf").string(), false, true}, maker, nullptr);
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        // SIGKILL gives the child no chance to clean up, so the table is left at whatever step the
        // delay reached.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Whatever the kill left, opening the table must show exactly the earlier live records.
        EXPECT_EQ(LiveRecords(table), live);
        // With no rebuilt stage present and the .dbf unchanged, the kill came before the commit.
        // The memo file must then be unchanged too, so old records never pair with new memos.
        if (!stdfs::exists(xbase::StagedTablePath(table, xbase::Table::kRebuiltStage)) &&
            qs::test::ReadFileBytes(table) == before.at("t.dbf")) {
            EXPECT_EQ(qs::test::ReadFileBytes(dir / "t.fpt"), before.at("t.fpt"));
        }
        // A later repair runs over whatever the kill left.
        PlainMaker maker;
        // A second repair over the leftovers must succeed and keep the same records.
        EXPECT_EQ(RebuildTable({table, (dir / "~main/t.dbf").string(), false, true}, maker, nullptr),
                  TRebuildOutcome::Rebuilt);
        EXPECT_EQ(LiveRecords(table), live);
    }
}

// Every live record of a table, as its fields' raw bytes.
std::multiset<std::string> RawRecordsOf(const std::string& path)
{
    // Each live record becomes its fields' bytes, the memo contents for memo fields and the raw
    // bytes for the rest, each followed by '|'. A multiset compares records regardless of order.
    xbase::Engine engine;
    auto t = xbase::Table::Open(engine, path, true);
    std::multiset<std::string> rows;
    for (int rc = t->Top(); rc == 0 && !t->Eof(); rc = t->Skip()) {
        if (t->Deleted()) continue;
        std::string row;
        for (int j = 1; j <= t->NumFields(); ++j)
            row += std::string(t->FieldJ(j).IsMemo() ? t->FieldJ(j).MemoBytes() : t->FieldJ(j).Raw()) + "|";
        rows.insert(row);
    }
    return rows;
}

TEST(RunDatabaseRepairTest, SampleTaskTablesAreRebuiltAndBackupFoldersNeverOffered)
{
    App app;
    qs::test::InstallScriptedUi();
    formula::Install(app);
    qs::test::TempDir dir;
    api::TTask task;
    const std::string folder = dir.Str() + "sample.QVF/";
    sample::TSampleTask sample = sample::MakeSampleTask(folder);
    task.LoadFromFolder(folder, true);
    const std::string data = fs::Resolve(task.GetDataPath());
    const std::string b1 = fs::Resolve(data, "main/B1.dbf");
    ASSERT_TRUE(stdfs::exists(b1));
    // An earlier run's backup folder beside the datasets, and a second dataset.
    stdfs::create_directories(stdfs::path(data) / "~main");
    stdfs::create_directories(stdfs::path(data) / "other");
    const std::multiset<std::string> before = RawRecordsOf(b1);
    ASSERT_GE(before.size(), 2u);
    const std::string original = qs::test::ReadFileBytes(b1);
    {
        // A record deleted and a control character in a unit code.
        xbase::Engine engine;
        auto t = xbase::Table::Open(engine, b1);
        ASSERT_EQ(t->Go(1), 0);
        ASSERT_EQ(t->Delete(), 0);
        ASSERT_EQ(t->Go(2), 0);
        std::string code(t->FieldByName("USERID")->Raw());
        // A control character goes at the front of the code and the last character is dropped, so
        // the field keeps its length.
        code.insert(code.begin(), '\x01');
        code.pop_back();
        ASSERT_EQ(t->FieldByName("USERID")->AssignRaw(code), 0);
        t->Close();
    }
    std::multiset<std::string> expected = RawRecordsOf(b1);
    {
        std::multiset<std::string> repaired;
        // The expected repair removes the control character and pads the field with a space before
        // its '|'. For example, "\x01ABC" becomes "ABC ".
        for (std::string row : expected) {
            const std::size_t at = row.find('\x01');
            if (at != std::string::npos) row.erase(at, 1), row.insert(row.find('|', at), " ");
            repaired.insert(row);
        }
        expected = repaired;
    }
    const std::string damaged = qs::test::ReadFileBytes(b1);

    // Dataset-level items are those with an empty report. Their captions list the main dataset,
    // "other" and the unit list, and never "~main".
    std::vector<TRepairItem> items = RepairItems(task);
    std::vector<std::string> datasets;
    for (const TRepairItem& item : items)
        if (item.report.empty()) datasets.push_back(item.caption);
    EXPECT_EQ(datasets, (std::vector<std::string>{"主数据集", "other", "报表户列表"}));
    // Only B1 of the main dataset is checked, which is why the progress reports one table.
    for (TRepairItem& item : items) item.checked = item.dataset == "main" && item.report == "B1";
    RepairProgress progress;
    EXPECT_TRUE(RunDatabaseRepair(task, items, &progress));
    EXPECT_EQ(progress.tables, 1);
    EXPECT_EQ(RawRecordsOf(b1), expected);
    // The backup holds the damaged bytes, the table as it was just before the repair, which differ
    // from the original sample file.
    EXPECT_EQ(qs::test::ReadFileBytes(fs::Resolve(data, "main/~main/B1.dbf")), damaged);
    EXPECT_NE(original, damaged);
    // The rebuilt table opens as the report's own, with its index.
    task.OpenReportTables(task.Reports);
    api::TReport* report = task.FindReport("B1");
    ASSERT_NE(report, nullptr);
}

}  // namespace
}  // namespace qs::shell
