// The unit list's tree rules over the real table engine: the checks and their order, adds and changes with
// the expected counts, deletions that re-hang or take the descendants, the drop rules, the walk that finds
// units outside the tree (with loops), and seeded random edit sequences after which the tree holds together
// and an independent reader (python3-dbfread) finds what the engine wrote.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "platform/base/App.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/UserList.h"
#include "tests/support/MessageOf.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "units/Texts.h"
#include "units/UnitListEditor.h"

namespace qs::units {
namespace {

// A unit as the tests compare it: code, kind, upper code, name and expected count. Equality checks
// all five fields, while ordering uses only code and kind, so sorted lists from the engine and
// from the reader line up row by row.
struct Row {
    std::string Code, Btype, Upid, Name;
    int Ysbhs = 0;
    bool operator==(const Row& o) const
    {
        return Code == o.Code && Btype == o.Btype && Upid == o.Upid && Name == o.Name && Ysbhs == o.Ysbhs;
    }
    // Orders by the joined key code + "|" + kind, so "320100|0" sorts before "320100|9".
    bool operator<(const Row& o) const { return Code + "|" + Btype < o.Code + "|" + o.Btype; }
};

// Used in gtest failure messages, printing for example: 320101/0 under 320100 "n320101" 0.
std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << r.Code << "/" << r.Btype << " under " << r.Upid << " \"" << r.Name << "\" " << r.Ysbhs;
}

class UnitListEditorTest : public ::testing::Test {
protected:
    // Members are built in declaration order (engine, then list, then editor), so `list` and
    // `editor` get live objects. The index support is installed on the engine before the list file
    // in the fresh temp dir is opened. `EnsureRoot` gives every test the root 320000 of kind 9,
    // which `ExpectTree` requires to hang under "--".
    UnitListEditorTest() : list(engine), editor(list)
    {
        xbase::TableIndex::Install(engine);
        list.Open(File(), true);
        editor.EnsureRoot("320000", "省局");
    }
    std::string File() const { return dir.Str() + "userlist/userlist.Dbf"; }

    // Fields go in by position: code, name "n" + code, upper code, kind, four empty fields (the
    // first of them the e-mail), then the expected count as text. The result of `AddUnit` is
    // passed through.
    int Add(const std::string& code, const std::string& btype, const std::string& upid,
            const std::string& ysbhs = "0")
    {
        return editor.AddUnit({code, "n" + code, upid, btype, "", "", "", "", ysbhs});
    }
    // Every live unit, as the engine reads it.
    std::vector<Row> Rows()
    {
        std::vector<Row> rows;
        list.SelectUnitTag();
        for (bool ok = list.First(); ok; ok = list.Next())
            rows.push_back(
                {list.GetUserId(), list.GetBtype(), list.GetUpid(), list.GetUserName(), list.GetYsbhs()});
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Runs the python reader on the table file and expects exit code 0, printing its output on
    // failure. Each output line becomes one `Row` of five tab-separated fields; the fifth field is
    // parsed with `stoi`.
    std::vector<Row> RowsByReader()
    {
        std::string out;
        EXPECT_EQ(test::RunProgram({"/usr/bin/python3",
                                    std::string(QS_SOURCE_DIR) + "/tests/units/tools/userlist_read.py", File()},
                                   out),
                  0)
            << out;
        std::vector<Row> rows;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> f;
            std::size_t at = 0;
            // Each tab ends a field and the text after the last tab is the final field, so empty
            // fields are kept: "a\t\tb" gives three fields and a line with no tab gives one.
            for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
                f.push_back(line.substr(at, tab - at));
            f.push_back(line.substr(at));
            // A line without exactly five fields is a non-fatal failure and is skipped, so the
            // remaining rows are still compared.
            if (f.size() != 5) {
                ADD_FAILURE() << "unexpected line: " << line;
                continue;
            }
            rows.push_back({f[0], f[1], f[2], f[3], std::stoi(f[4])});
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Looks a unit up by code and kind in a fresh read. A missing unit is a non-fatal failure and
    // yields a default `Row` (empty strings, count 0), so the calling test goes on.
    Row Unit(const std::string& code, const std::string& btype)
    {
        for (const Row& r : Rows())
            if (r.Code == code && r.Btype == btype) return r;
        ADD_FAILURE() << "no unit " << code << "/" << btype;
        return {};
    }
    // The tree holds: only the root hangs under "--", every other unit under a live summary unit, and every
    // chain of upper units reaches the root.
    void ExpectTree(const std::string& when)
    {
        const std::vector<Row> rows = Rows();
        // Maps each summary code to its upper code. Only summary units can be an upper unit, so a
        // unit whose upper code is missing from this map is outside the tree.
        std::map<std::string, std::string> summaryUpid;
        for (const Row& r : rows)
            if (r.Btype == "9") summaryUpid[r.Code] = r.Upid;
        for (const Row& r : rows) {
            if (r.Code == "320000" && r.Btype == "9") {
                EXPECT_EQ(r.Upid, "--") << when;
                continue;
            }
            // An ASSERT inside a void helper only leaves the helper; callers that must stop check
            // `HasFatalFailure` themselves.
            ASSERT_TRUE(summaryUpid.count(r.Upid)) << when << ": " << r << " hangs under no summary unit";
            std::string at = r.Upid;
            std::size_t steps = 0;
            while (at != "320000" && steps++ <= rows.size()) at = summaryUpid[at];
            ASSERT_EQ(at, "320000") << when << ": " << r << " is in a loop";
        }
    }

    App app;
    xbase::Engine engine;
    test::TempDir dir;
    api::TUserList list;
    TUnitListEditor editor;
};

TEST_F(UnitListEditorTest, ChecksCollectTheirMessagesInOrder)
{
    Add("320100", "9", "320000");
    Add("320101", "0", "320100");
    // The record number is taken before any check runs; the test only requires it to be positive,
    // at its end.
    const int city = editor.RecordOf("320100", "9");
    struct Case {
        TUnitFields unit;
        bool changing;
        std::string taskTag;
        std::string expected;
    };
    // Describes changing the existing summary unit 320100, which already has a lower unit
    // (320101); its fourth member is the text quoted in the refusal message.
    const auto changeCity = TUnitCheckCase{true, "320100", "9", "南京(320100)", true};
    // Each failure adds "\n" plus its message, and an empty result means the unit passes. The
    // summary code 320150 is refused with no task tag and passes once a tag is set.
    const std::vector<Case> cases = {
        {{"", "x", "320000", "0", "", "", "", "", "0"}, false, "", std::string("\n") + texts::kCodeAndNameRequired},
        {{"", "", "320000", "0", "", "", "", "", "0"}, false, "", std::string("\n") + texts::kCodeAndNameRequired},
        {{"1", "x", "320000", "0", "a.b", "", "", "", "0"}, false, "", std::string("\n") + texts::kBadEmail},
        {{"1", "x", "320000", "0", "a@b", "", "", "", "0"}, false, "", ""},
        {{"1", "x", "320000", "", "", "", "", "", "0"}, false, "", std::string("\n") + texts::kKindRequired},
        {{"320100", "x", "320000", "0", "", "", "", "", "0"},
         true,
         "",
         std::string("\n") + "节点“南京(320100)” 有下级节点不能改变它的节点类型！"},
        {{"320150", "x", "320000", "9", "", "", "", "", "0"}, false, "", std::string("\n") + texts::kSummaryCodeEnd},
        {{"320150", "x", "320000", "9", "", "", "", "", "0"}, false, "SD2024", ""},
        {{"320200", "x", "320000", "9", "", "", "", "", "1a"},
         false,
         "",
         std::string("\n") + texts::kBadExpectedCount},
        {{"320200", "x", "320000", "9", "", "", "", "", ""},
         false,
         "",
         std::string("\n") + texts::kEmptyExpectedCount},
        {{"320200", "x", "320200", "9", "", "", "", "", "0"},
         false,
         "",
         std::string("\n") + texts::kSummaryOwnUpper},
        {{"--", "x", "320000", "0", "", "", "", "", "0"}, false, "", std::string("\n") + texts::kCodeIsRootUpper},
        // Several failures: every message, in the order of the checks.
        {{"3201", "", "320000", "9", "x", "", "", "", ""},
         false,
         "",
         std::string("\n") + texts::kCodeAndNameRequired + "\n" + texts::kBadEmail + "\n" +
             texts::kSummaryCodeEnd + "\n" + texts::kEmptyExpectedCount},
    };
    for (const Case& c : cases) {
        // The tag stays on the editor between calls, so each case sets it, empty included.
        editor.TaskTag = c.taskTag;
        const TUnitCheckCase how = c.changing ? changeCity : TUnitCheckCase{};
        EXPECT_EQ(editor.Check(c.unit, how), c.expected) << c.unit.UserId << "/" << c.unit.Btype;
    }
    // The code audit: a failure is collected, a warning-only one is told and lets the unit pass.
    editor.TaskTag.clear();
    editor.UserIdTitle = "纳税人识别号";
    bool warnOnly = false;
    std::vector<std::string> warned;
    // The audit accepts only six-character codes, so "3201" fails. Its note follows the code's
    // title and fixed text. With warn false the message is collected; with warn true it goes only
    // to `Warn` and `Check` returns empty.
    editor.AuditCode = [&](const std::string& code, std::string& note, bool& warn) {
        note = "长度不对";
        warn = warnOnly;
        return code.size() == 6;
    };
    editor.Warn = [&](const std::string& text) { warned.push_back(text); };
    const TUnitFields shortCode{"3201", "x", "320000", "0", "", "", "", "", "0"};
    EXPECT_EQ(editor.Check(shortCode, {}), "\n纳税人识别号未通过审核！长度不对");
    warnOnly = true;
    EXPECT_EQ(editor.Check(shortCode, {}), "");
    EXPECT_EQ(warned, std::vector<std::string>{"纳税人识别号未通过审核！长度不对"});
    EXPECT_GT(city, 0);
}

TEST_F(UnitListEditorTest, AddingAndChangingKeepCountsAndLowerUnits)
{
    // The given count of 2 stays while two units hang below, rises to 3 with a third, and 320200's
    // count of 5 stays with one unit below it.
    Add("320100", "9", "320000", "2");
    Add("320101", "0", "320100");
    Add("320102", "0", "320100");
    EXPECT_EQ(Unit("320100", "9").Ysbhs, 2);
    Add("320103", "0", "320100");  // a third unit under a count of 2
    EXPECT_EQ(Unit("320100", "9").Ysbhs, 3);
    Add("320200", "9", "320000", "5");
    Add("320201", "0", "320200");
    EXPECT_EQ(Unit("320200", "9").Ysbhs, 5);
    // The same code and kind again is refused, and the table keeps one unit.
    EXPECT_EQ(test::MessageOf([&] { Add("320101", "0", "320100"); }), texts::kAddFailed);
    // The seven units: the root, 320100 with three base units, and 320200 with one.
    EXPECT_EQ(Rows().size(), 7u);

    // A summary unit's new code carries its lower units along; a base unit's new code moves nothing.
    const int city = editor.RecordOf("320100", "9");
    // Giving 320100 the new code 320300 re-points the upper code of each of its lower units.
    editor.ChangeUnit(city, {"320300", "南京", "320000", "9", "", "", "", "", "3"});
    EXPECT_EQ(Unit("320101", "0").Upid, "320300");
    EXPECT_EQ(Unit("320103", "0").Upid, "320300");
    editor.ChangeUnit(editor.RecordOf("320201", "0"), {"320209", "x", "320200", "0", "", "", "", "", "0"});
    EXPECT_EQ(Unit("320209", "0").Upid, "320200");
    // Taking the code and kind of another unit is refused and leaves the record alone.
    EXPECT_EQ(test::MessageOf([&] {
                  editor.ChangeUnit(editor.RecordOf("320102", "0"),
                                    {"320101", "y", "320300", "0", "", "", "", "", "0"});
              }),
              texts::kChangeFailed);
    EXPECT_EQ(Unit("320102", "0").Name, "n320102");
    ExpectTree("after the changes");
}

TEST_F(UnitListEditorTest, DeletingReHangsOrTakesTheDescendants)
{
    Add("320100", "9", "320000");
    Add("320110", "9", "320100");
    Add("320111", "0", "320110");
    Add("320112", "0", "320110");
    Add("320101", "0", "320100");
    // Deleting 320110 re-hangs its two base units under 320100 and returns their records, yet
    // 320100's count falls by exactly one from the value read here.
    const int before = Unit("320100", "9").Ysbhs;
    const std::vector<int> moved = editor.DeleteUnit(editor.RecordOf("320110", "9"));
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(Unit("320111", "0").Upid, "320100");
    EXPECT_EQ(Unit("320112", "0").Upid, "320100");
    EXPECT_EQ(Unit("320100", "9").Ysbhs, before - 1);
    EXPECT_EQ(test::MessageOf([&] { editor.DeleteUnit(editor.RecordOf("320000", "9")); }),
              std::string("\n") + texts::kRootNotDeletable);

    Add("320120", "9", "320100");
    Add("320121", "9", "320120");
    Add("320122", "0", "320121");
    Add("320200", "9", "320000");
    // Removes 320100 with its whole subtree (320101, 320111, 320112, 320120, 320121, 320122),
    // leaving only the root and 320200.
    editor.DeleteWithDescendants(editor.RecordOf("320100", "9"));
    std::vector<std::string> left;
    for (const Row& r : Rows()) left.push_back(r.Code);
    EXPECT_EQ(left, (std::vector<std::string>{"320000", "320200"}));
}

TEST_F(UnitListEditorTest, DropRules)
{
    Add("320100", "9", "320000");
    Add("320110", "9", "320100");
    Add("320111", "9", "320110");
    Add("320101", "0", "320100");
    Add("320200", "9", "320000");
    Add("320300", "9", "320000");
    Add("320310", "9", "320300");
    // The kind defaults to summary, "9", since most drop targets are summary units.
    auto rec = [&](const std::string& code, const std::string& btype = "9") {
        return editor.RecordOf(code, btype);
    };
    const std::vector<int> one{rec("320100")};
    struct Case {
        std::string target;
        std::string btype;
        std::vector<int> selected;
        int focused;
        bool accepted;
    };
    // Only the first case passes: 320200 is a summary unit outside the dragged subtree and is not
    // its current parent.
    const std::vector<Case> cases = {
        {"320200", "9", one, rec("320100"), true},
        {"320111", "9", one, rec("320100"), false},              // below the dragged unit
        {"320110", "9", one, rec("320100"), false},              // its child
        {"320000", "9", one, rec("320100"), false},              // its own parent
        {"320101", "0", {rec("320110")}, rec("320110"), false},  // a base unit
        {"320100", "9", one, rec("320100"), false},              // itself
        // Two selected siblings: a target below the one that is not focused would close a loop.
        {"320310", "9", {rec("320100"), rec("320300")}, rec("320100"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor.CanDrop(rec(c.target, c.btype), c.selected, c.focused), c.accepted) << c.target;
    }
    // A target among the selected units is refused; an outside summary unit takes both.
    EXPECT_FALSE(editor.CanDrop(rec("320300"), {rec("320100"), rec("320300")}, rec("320100")));
    EXPECT_TRUE(editor.CanDrop(rec("320200"), {rec("320100"), rec("320300")}, rec("320100")));
    editor.MoveUnits({rec("320100"), rec("320300")}, rec("320200"));
    EXPECT_EQ(Unit("320100", "9").Upid, "320200");
    EXPECT_EQ(Unit("320300", "9").Upid, "320200");
    ExpectTree("after the move");
}

TEST_F(UnitListEditorTest, UnitsOutsideTheTreeAndLoopsAreDroppedAndCountsRecounted)
{
    Add("320100", "9", "320000", "10");
    Add("320101", "0", "320100");
    // Written behind the editor's back: a broken chain and two summary units that name each other.
    auto raw = [&](const std::string& code, const std::string& btype, const std::string& upid) {
        list.AppendStart();
        list.SetUserId(code);
        list.SetBtype(btype);
        list.SetUpid(upid);
        list.SetUserName("raw");
        list.Post();
    };
    // 339900 does not exist, 340100 and 340200 name each other, and 340101 hangs under that loop,
    // so none of the four reaches the root.
    raw("330100", "0", "339900");
    raw("340100", "9", "340200");
    raw("340200", "9", "340100");
    raw("340101", "0", "340100");
    EXPECT_TRUE(editor.InTree("320101", "0"));
    EXPECT_FALSE(editor.InTree("330100", "0"));
    EXPECT_FALSE(editor.InTree("340101", "0"));
    EXPECT_FALSE(editor.InTree("340100", "9"));
    // A walk that keeps its answers gives the same ones, in whatever order the units come.
    const std::vector<std::pair<std::string, std::string>> units = {
        {"340101", "0"}, {"320101", "0"}, {"340200", "9"}, {"330100", "0"}, {"320100", "9"}, {"340100", "9"}};
    // Order 0 walks forward and order 1 backward, each with a fresh memo, so cached answers are
    // compared against uncached ones whichever unit is reached first.
    for (int order = 0; order < 2; ++order) {
        TUnitListEditor::TTreeMemo memo;
        for (std::size_t i = 0; i < units.size(); ++i) {
            const auto& [code, btype] = units[order == 0 ? i : units.size() - 1 - i];
            EXPECT_EQ(editor.InTree(code, btype, &memo), editor.InTree(code, btype))
                << code << " order " << order;
        }
    }
    // The four raw units are removed.
    EXPECT_EQ(editor.DropUnitsOutsideTree(), 4);
    editor.RecountExpected();
    EXPECT_EQ(Rows(), RowsByReader());
    // After the recount, 320100 holds one lower unit, so its given count of 10 becomes 1, and the
    // root holds only 320100. The table's record count of 3 shows the four dropped units leave no
    // records.
    EXPECT_EQ(Unit("320100", "9").Ysbhs, 1);
    EXPECT_EQ(Unit("320000", "9").Ysbhs, 1);
    EXPECT_EQ(xbase::TableIndex::Of(*list.GetData4())->GetTable().RecCount(), 3);

    // Emptying leaves the root alone once it is made present again.
    editor.Clear();
    editor.RecountExpected();
    editor.EnsureRoot("320000", "省局");
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].Upid, "--");
}

// Random edits as the window makes them (each through the checks first): the tree holds after every step,
// and after the maintenance of a refresh every expected count is the number of lower units and the file
// reads the same to an independent reader.
TEST_F(UnitListEditorTest, RandomEditSequencesKeepTheTree)
{
    // Each seed starts from the single root left by the previous seed's clear.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        // `pick` needs a non-zero size. `summaries` always holds the root, and `others` is used
        // only when it is not empty.
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
        // Builds "32", a head from 10 to 39, then "00" for summary units and one time in four for
        // others, else a tail from 10 to 99: head 15 and tail 42 give "321542". For summary units
        // the short-circuit skips a draw, which shifts later draws.
        auto code = [&](bool summary) {
            const std::string head = std::to_string(10 + random() % 30);
            return "32" + head +
                   (summary || random() % 4 == 0 ? std::string("00") : std::to_string(10 + random() % 90));
        };
        for (int step = 0; step < 120; ++step) {
            const std::vector<Row> rows = Rows();
            std::vector<Row> summaries, others;
            for (const Row& r : rows) {
                if (r.Btype == "9") summaries.push_back(r);
                if (!(r.Code == "320000" && r.Btype == "9")) others.push_back(r);
            }
            // op 0–3 adds (as does any op while only the root exists), 4–5 changes, 6–7 deletes
            // and 8–9 drops.
            const unsigned op = random() % 10;
            std::string what;
            if (op < 4 || others.empty()) {
                const Row& parent = summaries[pick(summaries.size())];
                const bool summary = random() % 3 == 0;
                TUnitFields unit{code(summary),
                                 "u" + std::to_string(step),
                                 parent.Code,
                                 summary ? "9" : "0",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "0"};
                what = "add " + unit.UserId;
                // A unit is added only when its checks pass and its code and kind are free, since
                // a duplicate add throws.
                if (editor.Check(unit, {}).empty() && editor.RecordOf(unit.UserId, unit.Btype) < 0)
                    editor.AddUnit(unit);
            } else if (op < 6) {
                const Row& r = others[pick(others.size())];
                TUnitFields unit = editor.FieldsOf(editor.RecordOf(r.Code, r.Btype));
                // op 4 gives a new code of the same shape; op 5 flips the kind, which the checks
                // refuse while lower units hang below.
                if (op == 4)
                    unit.UserId = code(r.Btype == "9");
                else
                    unit.Btype = r.Btype == "9" ? "0" : "9";
                what = "change " + r.Code + " to " + unit.UserId + "/" + unit.Btype;
                const TUnitCheckCase how{true, r.Code, r.Btype, r.Name, true};
                const int other = editor.RecordOf(unit.UserId, unit.Btype);
                const int rec = editor.RecordOf(r.Code, r.Btype);
                // The change is made only when the checks pass and the new code and kind are free
                // or belong to this same record.
                if (editor.Check(unit, how).empty() && (other < 0 || other == rec))
                    editor.ChangeUnit(rec, unit);
            } else if (op < 8) {
                const Row& r = others[pick(others.size())];
                what = "delete " + r.Code;
                // Deletions run unchecked; `others` never holds the root, whose deletion throws.
                if (op == 6)
                    editor.DeleteUnit(editor.RecordOf(r.Code, r.Btype));
                else
                    editor.DeleteWithDescendants(editor.RecordOf(r.Code, r.Btype));
            } else {
                // Siblings under one parent dragged onto a random summary unit.
                const Row& first = others[pick(others.size())];
                std::vector<int> selected;
                // Each sibling of `first` is selected with chance one half, and the focused unit
                // is added if it was left out.
                for (const Row& r : others)
                    if (r.Upid == first.Upid && random() % 2 == 0)
                        selected.push_back(editor.RecordOf(r.Code, r.Btype));
                const int focused = editor.RecordOf(first.Code, first.Btype);
                if (std::find(selected.begin(), selected.end(), focused) == selected.end())
                    selected.push_back(focused);
                const Row& target = summaries[pick(summaries.size())];
                what = "drop on " + target.Code;
                // Moves happen only when `CanDrop` allows them, so `ExpectTree` checks the drop
                // rules against the result.
                if (editor.CanDrop(editor.RecordOf(target.Code, "9"), selected, focused))
                    editor.MoveUnits(selected, editor.RecordOf(target.Code, "9"));
            }
            ExpectTree("step " + std::to_string(step) + ": " + what);
            // Stops the whole test once `ExpectTree` has hit a fatal failure, since its ASSERT
            // only left the helper.
            if (HasFatalFailure()) return;
        }
        // Edits made through the editor never leave units outside the tree.
        EXPECT_EQ(editor.DropUnitsOutsideTree(), 0);
        editor.RecountExpected();
        const std::vector<Row> rows = Rows();
        for (const Row& s : rows) {
            if (s.Btype != "9") continue;
            // After the recount, each summary unit's expected count is exactly the number of units
            // naming it as their upper unit.
            const auto lower =
                std::count_if(rows.begin(), rows.end(), [&](const Row& r) { return r.Upid == s.Code; });
            EXPECT_EQ(s.Ysbhs, lower) << s;
        }
        EXPECT_EQ(rows, RowsByReader());
        // Empties the table and restores the root so the next seed starts from the same state.
        editor.Clear();
        editor.RecountExpected();
        editor.EnsureRoot("320000", "省局");
    }
}

}  // namespace
}  // namespace qs::units
