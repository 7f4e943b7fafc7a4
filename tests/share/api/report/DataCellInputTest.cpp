// Data cells and their neighbours: query conditions through the formula language's query compiler,
// value-range conditions through its evaluator, expression items of formulas, the window kit's input
// boxes and the option texts of linked objects. The neighbours are small fakes.
#include <gtest/gtest.h>

#include "lib/ShortOption.h"
#include "lib/StringMap.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/ui/OleContainer.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/OleContainer.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/WinkitSeam.h"
#include "share/api/task/Task.h"
#include "tests/support/MessageOf.h"
#include "tests/support/api/DataCellFixture.h"

namespace qs::api {
namespace {

using test::CountingHub;
using test::MessageOf;

// What the fake input boxes saw; shared with the boxes, which may outlive the test body.
struct BoxLog {
    // Counts the boxes the class creates. alive rises in FakeBox's constructor and falls in its
    // destructor, so 0 means every box has been destroyed.
    int made = 0;
    int alive = 0;
    // Holds every text pushed into a box, plus an "unbound from" line whenever a box dies while
    // its cell still has enum values.
    std::vector<std::string> texts;
};

// Cell(n) is the data cell at row 0, column n, as the names A1 and B1 in the compiler logs show.
class DataCellInput : public test::TaskReportFixture {};

// ---- query conditions ----

struct QueryCompilerLog {
    // calls counts compile requests, while field and type keep the arguments of the latest
    // request.
    int calls = 0;
    std::string field;
    char type = 0;
};

// Installs a formula seam whose query compiler wraps the text as Q(text) and returns an empty
// string for bad.
void InstallQueryCompiler(QueryCompilerLog& log)
{
    class QueryCompiler : public TAbsentFormulaSeam {
    public:
        explicit QueryCompiler(QueryCompilerLog& log) : m_log(log) {}
        std::string CompileQueryCondition(TReport&, const std::string& field, const std::string& text,
                                          char type) override
        {
            ++m_log.calls;
            m_log.field = field;
            m_log.type = type;
            // An empty result is what makes SetText reject the condition with a message.
            return text == "bad" ? std::string() : "Q(" + text + ")";
        }

    private:
        // Held by reference, so the test reads back what the compiler saw.
        QueryCompilerLog& m_log;
    };
    InstallSeam<IFormulaSeam>(App::Instance(), std::make_unique<QueryCompiler>(log));
}

TEST_F(DataCellInput, QueryModesTakeConditionsNotValues)
{
    QueryCompilerLog log;
    InstallQueryCompiler(log);
    TDataCell& n = Cell();
    n.DataType = dtN;
    n.Width = 4;
    for (std::uint8_t mode : {1, 2}) {
        task.BrowseMode = mode;
        n.QueryText.clear();
        n.QueryCompiled.clear();
        // Leading and trailing spaces are trimmed. A 4-wide N cell would not accept 12345.678 as a
        // value.
        n.SetText("  >12345.678 ");  // no value check: a condition, not a value
        EXPECT_EQ(n.QueryText, ">12345.678");
        EXPECT_EQ(n.QueryCompiled, "Q(>12345.678)");
        // The field is the report name, then ->, then the cell name: BB1->A1.
        EXPECT_EQ(log.field, "BB1->A1");
        EXPECT_EQ(log.type, 'N');
        EXPECT_EQ(n.Value, "");
        // Entering a condition leaves Value alone and does not mark the report as modified.
        EXPECT_EQ(report.Modified, 0);
    }

    // The same condition again is not compiled again.
    const int calls = log.calls;
    n.SetText(">12345.678");
    // A text equal to the current condition skips the compiler, so the count stays the same.
    EXPECT_EQ(log.calls, calls);

    // A condition that does not compile keeps the previous one.
    EXPECT_EQ(MessageOf([&] { n.SetText("bad"); }), "查询条件不合法！");
    EXPECT_EQ(n.QueryText, ">12345.678");
    EXPECT_EQ(n.QueryCompiled, "Q(>12345.678)");

    // An empty one clears the condition without the compiler.
    n.SetText("   ");
    EXPECT_EQ(n.QueryText, "");
    EXPECT_EQ(n.QueryCompiled, "");
    // The count rose by one only for the failed bad attempt, because the empty text never reached
    // the compiler.
    EXPECT_EQ(log.calls, calls + 1);

    // Browsing again: typed texts are values.
    task.BrowseMode = 0;
    // >1 is not a number, so it is rejected with an Exception when taken as a value.
    EXPECT_THROW(n.SetText(">1"), Exception);
    n.SetText("12");
    EXPECT_EQ(n.Value, "12");
    EXPECT_EQ(n.QueryText, "");
}

TEST_F(DataCellInput, InformationReportQueriesByCellName)
{
    QueryCompilerLog log;
    InstallQueryCompiler(log);
    // For report xxb the field is the bare cell name B1 instead of report->cell.
    report.Name = "xxb";
    task.BrowseMode = 1;
    TDataCell& c = Cell(1);
    c.DataType = dtC;
    c.SetText("NULL");
    EXPECT_EQ(log.field, "B1");
    EXPECT_EQ(log.type, 'C');
    EXPECT_EQ(c.QueryCompiled, "Q(NULL)");
}

TEST_F(DataCellInput, WithoutAQueryCompilerNoConditionHolds)
{
    task.BrowseMode = 1;
    // With no formula seam installed, compiling fails. Any non-empty condition is therefore
    // rejected, and none is stored.
    EXPECT_EQ(MessageOf([&] { Cell().SetText("1"); }), "查询条件不合法！");
    EXPECT_EQ(Cell().QueryText, "");
    Cell().SetText("");  // clearing needs no compiler
}

// ---- value ranges ----

// The formula language for range conditions: compiles anything but "bad" and evaluates by a table.
struct RangeLanguage {
    // Every formula handed to the compiler, in the order it arrived.
    std::vector<std::string> compiled;
    // The value of FormulaErrorBoxFlag seen during the latest compile.
    bool errorBoxDuringCompile = true;
    std::string result = "TRUE";
};

void InstallRangeLanguage(RangeLanguage& lang)
{
    class Language : public TAbsentFormulaSeam {
    public:
        explicit Language(RangeLanguage& lang) : m_lang(lang) {}
        std::string CompileFormula(TReport&, const std::string&, const std::string& formula) override
        {
            m_lang.compiled.push_back(formula);
            // Records the switch so the test can show that range checks compile with error boxes
            // turned off.
            m_lang.errorBoxDuringCompile = CalcSwitches().FormulaErrorBoxFlag;
            // A formula containing bad compiles to nothing; any other formula compiles to a
            // non-empty text.
            return formula.find("bad") != std::string::npos ? std::string() : "L\x01" + formula;
        }
        // Every evaluation answers the preset result, whatever the compiled text is.
        std::string EvalCompiledText(TReport&, const std::string&) override { return m_lang.result; }

    private:
        RangeLanguage& m_lang;
    };
    InstallSeam<IFormulaSeam>(App::Instance(), std::make_unique<Language>(lang));
}

TEST_F(DataCellInput, ValueRangeConditions)
{
    RangeLanguage lang;
    InstallRangeLanguage(lang);
    struct Case {
        std::uint8_t kind, type;
        const char* range;
        const char* result;  // of the evaluation
        bool holds;
        const char* formula;  // as compiled; "" when nothing is compiled
    };
    // Each @ becomes BB1->A1 before compiling. TRUE holds, while FALSE and NULL do not. A formula
    // that fails to compile holds. C cells and the calculation-sheet kind skip the check without
    // compiling anything.
    const Case cases[] = {
        {rkBasic, dtN, "@>0", "TRUE", true, "BB1->A1>0"},
        {rkBasic, dtN, "@>0", "FALSE", false, "BB1->A1>0"},
        {rkPlanar, dtI, "@>=0 and @<@-1", "FALSE", false, "BB1->A1>=0 and BB1->A1<BB1->A1-1"},
        {rkBasic, dtN, "@>bad", "FALSE", true, "BB1->A1>bad"},  // does not compile: holds
        {rkBasic, dtN, "@>0", "NULL", false, "BB1->A1>0"},      // not a logical result
        {rkBasic, dtN, "", "FALSE", true, ""},                  // no range
        {rkBasic, dtC, "@>0", "FALSE", true, ""},               // only I and N cells have ranges
        {rkFormatCal, dtN, "@>0", "FALSE", true, ""},           // only basic kinds
    };
    for (const Case& c : cases) {
        report.Kind = c.kind;
        TDataCell& cell = Cell();
        cell.DataType = c.type;
        cell.dataRange = c.range;
        lang.result = c.result;
        lang.compiled.clear();
        lang.errorBoxDuringCompile = true;
        EXPECT_EQ(cell.CheckDataRange(), c.holds) << c.range << " " << c.result;
        // For every case, the report's out-of-range test is the negation of the cell's check.
        EXPECT_EQ(report.IsOutOfDataRange(cell), !c.holds) << c.range;
        if (*c.formula) {
            ASSERT_FALSE(lang.compiled.empty()) << c.range;
            EXPECT_EQ(lang.compiled.back(), c.formula);
            EXPECT_FALSE(lang.errorBoxDuringCompile) << "compiled without messages";
        } else {
            EXPECT_TRUE(lang.compiled.empty()) << c.range;
        }
    }
    // After the loop the error-box switch is on again, so the check turns it off only while it
    // compiles.
    EXPECT_TRUE(CalcSwitches().FormulaErrorBoxFlag);
}

TEST_F(DataCellInput, NoFormulaLanguageNoRangeFailure)
{
    TDataCell& n = Cell();
    n.DataType = dtN;
    n.dataRange = "@>0";
    // Without a formula seam the range cannot be compiled, and, as with bad above, the cell counts
    // as in range.
    EXPECT_TRUE(n.CheckDataRange());
}

// ---- expression items ----

TEST_F(DataCellInput, FormulaItemsAreRebuiltAndEarlierPeriodsRegistered)
{
    class Splitter : public TAbsentFormulaSeam {
    public:
        // Splits the text at each \x01 into pieces. A text ending in the separator gives an empty
        // last piece, and an empty text gives one empty piece.
        void BuildExpItemList(TReport&, const std::string& compiled, lib::TExpItemList& items) override
        {
            std::size_t start = 0;
            while (start <= compiled.size()) {
                std::size_t end = compiled.find('\x01', start);
                if (end == std::string::npos) end = compiled.size();
                items.emplace_back().text = compiled.substr(start, end - start);
                start = end + 1;
            }
        }
    };
    InstallSeam<IFormulaSeam>(App::Instance(), std::make_unique<Splitter>());
    TDataCell& a = Cell(0);
    TDataCell& b = Cell(1);
    // The earlier-period reference @-1B1 is resolved to b through this list.
    report.DataCells = {&a, &b};

    a.BuildFormulaItems("B1+1",
                        "N\x01"
                        "B1\x01+\x01"
                        "1");
    // The pieces are N, B1, + and 1: four items.
    ASSERT_EQ(a.ExpItems.size(), 4u);
    EXPECT_EQ(a.ExpItems[1].text, "B1");
    // A formula without an @- reference adds no earlier-period entry.
    EXPECT_TRUE(report.PrevPeriodBuffers.empty());

    // A new formula replaces the items; its earlier-period reference is registered with the report.
    a.BuildFormulaItems("@-1B1", "N\x01@-1B1");
    ASSERT_EQ(a.ExpItems.size(), 2u);
    EXPECT_EQ(a.ExpItems[1].text, "@-1B1");
    ASSERT_EQ(report.PrevPeriodBuffers.size(), 1u);
    // Entries are keyed by the period prefix @-1, and each holds the cells it references; here
    // that is one entry pointing at b.
    EXPECT_EQ(report.PrevPeriodBuffers[0].first, "@-1");
    ASSERT_EQ(report.PrevPeriodBuffers[0].second.size(), 1u);
    EXPECT_EQ(report.PrevPeriodBuffers[0].second[0].second.Cell, &b);

    a.BuildFormulaItems("", "");
    // The result is empty although the splitter on its own would produce one empty piece for an
    // empty text.
    EXPECT_TRUE(a.ExpItems.empty());
}

// ---- input boxes ----

// A box bound to its cell: like a real one it still looks at the cell while it goes.
class FakeBox : public IFormatedBox {
public:
    // Raises alive so the log can tell whether the cell later destroyed the box.
    FakeBox(std::shared_ptr<BoxLog> log, const TDataCell& cell) : m_log(std::move(log)), m_cell(cell)
    {
        ++m_log->alive;
    }
    ~FakeBox() override
    {
        --m_log->alive;
        // Reads the bound cell during destruction, so the cell must still be alive when its box is
        // destroyed.
        if (!m_cell.Enums.empty()) m_log->texts.push_back("unbound from " + m_cell.Enums.front());
    }
    void SetText(const std::string& text) override { m_log->texts.push_back(text); }
    void SetFont(const lib::TFont&) override {}
    void Paint(ui::ICanvas&, const ui::TRect&, int, float, float) override {}

private:
    std::shared_ptr<BoxLog> m_log;
    const TDataCell& m_cell;
};

// Serves cells of the code group "box"; cells of "broken" it accepts but cannot make a box for.
class FakeBoxClass : public IFormatedBoxClass {
public:
    explicit FakeBoxClass(std::shared_ptr<BoxLog> log) : m_log(std::move(log)) {}
    bool Accepts(const TDataCell& cell) const override
    {
        // Both names are accepted, so CreateBox decides, and broken then exercises the null-box
        // path.
        return cell.CodeName == "box" || cell.CodeName == "broken";
    }
    std::unique_ptr<IFormatedBox> CreateBox(TDataCell& cell) const override
    {
        // A null box tells GetBox that the class could not make one.
        if (cell.CodeName == "broken") return nullptr;
        ++m_log->made;
        return std::make_unique<FakeBox>(m_log, cell);
    }

private:
    std::shared_ptr<BoxLog> m_log;
};

TEST_F(DataCellInput, WhichCellsUseABox)
{
    struct Case {
        bool code, enumeration;
        int mode;  // -1: no edit info
        bool failed, uses;
    };
    // A box is used only for code or enum cells in modes 1 and 2. No edit info, mode 0 or 3,
    // neither input flag, or an earlier failure each mean no box.
    const Case cases[] = {
        {true, false, 1, false, true},   {true, false, 2, false, true},  {false, true, 1, false, true},
        {true, false, 0, false, false},  {true, false, 3, false, false}, {false, false, 1, false, false},
        {true, false, -1, false, false}, {true, false, 1, true, false},
    };
    for (const Case& c : cases) {
        TDataCell& cell = Cell();
        cell.CodeInput = c.code;
        cell.EnumInput = c.enumeration;
        cell.CellEdit.reset();
        if (c.mode >= 0) {
            cell.CellEdit = std::make_unique<TCellEditInfo>();
            cell.CellEdit->Mode = static_cast<std::uint8_t>(c.mode);
        }
        cell.BoxFailed = c.failed;
        EXPECT_EQ(cell.UsesBox(), c.uses) << c.code << c.enumeration << c.mode << c.failed;
    }
}

TEST_F(DataCellInput, BoxLifecycle)
{
    auto boxLog = std::make_shared<BoxLog>();
    // A fresh class collection serves as the window-kit seam, with the fake class as its only
    // registered class.
    InstallSeam<IWinkitSeam>(app, std::make_unique<TFormatedBoxClassCollection>());
    Seam<IWinkitSeam>().RegisterFormatedBoxClass(std::make_unique<FakeBoxClass>(boxLog));
    TDataCell& cell = Cell();
    cell.DataType = dtC;
    cell.Width = 10;
    cell.CodeInput = 1;
    cell.CodeName = "box";
    cell.CellEdit = std::make_unique<TCellEditInfo>();
    cell.CellEdit->Mode = 1;
    cell.Value = "01";

    // Mode 1 with code input and the group box: the fake class accepts the cell and builds a box.
    IFormatedBox* box = cell.GetBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(cell.GetBox(), box);  // cached
    EXPECT_EQ(boxLog->made, 1);
    // The new box receives the cell's current value, 01, when it is created.
    EXPECT_EQ(boxLog->texts, std::vector<std::string>{"01"});  // a new box takes the value

    cell.SetValue("02");
    cell.SetValue(kErrMarker);
    // Each SetValue pushes the value into the box, and kErrMarker arrives as an empty text.
    EXPECT_EQ(boxLog->texts, (std::vector<std::string>{"01", "02", ""}));

    cell.ClearBox();
    // ClearBox destroys the cached box, and the next GetBox builds a second one.
    EXPECT_EQ(boxLog->alive, 0);
    ASSERT_NE(cell.GetBox(), nullptr);
    EXPECT_EQ(boxLog->made, 2);

    // A cell without edit info keeps its box.
    cell.CellEdit.reset();
    cell.ClearBox();
    EXPECT_EQ(boxLog->alive, 1);

    // The data cell goes, and its box with it, first.
    cell.Enums = {"一个相当长的枚举值，放不进字符串对象本身"};
    report.GetCell(0, 0)->MainCell()->MakeTextCell("x");
    // Turning the main cell into a text cell destroys the data cell together with its box, and the
    // last log line shows that the box still saw the enum value.
    EXPECT_EQ(boxLog->alive, 0);
    EXPECT_EQ(boxLog->texts.back(), "unbound from 一个相当长的枚举值，放不进字符串对象本身");
}

TEST_F(DataCellInput, AFailedBoxIsNotTriedAgainUntilCleared)
{
    auto boxLog = std::make_shared<BoxLog>();
    TDataCell& cell = Cell();
    cell.EnumInput = 1;
    cell.CodeName = "box";
    cell.CellEdit = std::make_unique<TCellEditInfo>();
    cell.CellEdit->Mode = 2;

    // No window kit: no box.
    EXPECT_EQ(cell.GetBox(), nullptr);
    // A failed attempt sets BoxFailed to 1, which on its own makes UsesBox false.
    EXPECT_EQ(cell.BoxFailed, 1);
    EXPECT_FALSE(cell.UsesBox());

    InstallSeam<IWinkitSeam>(app, std::make_unique<TFormatedBoxClassCollection>());
    Seam<IWinkitSeam>().RegisterFormatedBoxClass(std::make_unique<FakeBoxClass>(boxLog));
    // Installing the window kit afterwards does not help: the failure flag stops GetBox before any
    // class is asked, so made stays 0.
    EXPECT_EQ(cell.GetBox(), nullptr);
    EXPECT_EQ(boxLog->made, 0);
    cell.ClearBox();
    // ClearBox also resets the failure flag, so the next GetBox tries again and succeeds.
    EXPECT_TRUE(cell.UsesBox());
    EXPECT_NE(cell.GetBox(), nullptr);

    // A class that cannot make the box counts as a failure too.
    TDataCell& other = Cell(1);
    other.CodeName = "broken";
    EXPECT_EQ(other.GetBox(), nullptr);
    // broken is accepted but CreateBox returns null, and the cell records that as a failure, just
    // like a missing window kit.
    EXPECT_EQ(other.BoxFailed, 1);
}

// ---- option texts of linked objects ----

class OptionObject : public TLinkObj {
public:
    explicit OptionObject(std::uint8_t kind) : TLinkObj(kind) {}
    bool SaveOptions(std::string& text) const override
    {
        // Copies Options out unchanged and reports that there are options to write.
        text = Options;
        return true;
    }
    void LoadOptions(const std::string& text) override { Options = text; }
    std::string Options;
};

TEST_F(DataCellInput, LinkedObjectOptionsRoundTrip)
{
    // Option texts of the analysis classes hold separators, quotes and line breaks.
    const std::string options = "CodeGroup=\"a;b\";SelectExp=zzexp=ID()\r\nneedSort=true\r\n";
    struct Case {
        std::uint8_t kind;
        const char* key;  // nullptr: not kept
    };
    // Group definitions go under GroupDef, the three float kinds under Floatzb, and a plain Zb
    // under Linkzb. OLAP objects are written under none of these keys and are not loaded.
    const Case cases[] = {
        {lkGroupDefCell, "GroupDef"},  {lkFloatZb, "Floatzb"}, {lkSubNodeFloatZb, "Floatzb"},
        {lkSubCodeFloatZb, "Floatzb"}, {lkZb, "Linkzb"},       {lkOLAP, nullptr}};
    for (const Case& c : cases) {
        TMainCell& main = *report.GetCell(0, 0)->MainCell();
        main.Props = "bkColor=255";
        TDataCell& cell = Cell();
        auto object = std::make_unique<OptionObject>(c.kind);
        object->Options = options;
        cell.Indicator = std::move(object);
        cell.SaveProps();
        // Exactly the key for this kind holds the options, and the other two keys are absent.
        for (const char* key : {"GroupDef", "Floatzb", "Linkzb"})
            EXPECT_EQ(lib::GetOpt(main.Props, key), c.key && std::string(key) == c.key ? options : "") << key;
        // Saving keeps the unrelated keys that were already in the main cell's text.
        EXPECT_EQ(lib::GetOpt(main.Props, "bkColor"), "255");

        auto fresh = std::make_unique<OptionObject>(c.kind);
        fresh->Options = "untouched";
        cell.Indicator = std::move(fresh);
        // Loading hands the stored options to a fresh object of the same kind, while an OLAP
        // object keeps "untouched".
        cell.LoadProps();
        EXPECT_EQ(static_cast<OptionObject&>(*cell.Indicator).Options, c.key ? options : "untouched")
            << int(c.kind);
    }
}

TEST_F(DataCellInput, IndicatorsWithoutOptionsWriteNone)
{
    TMainCell& main = *report.GetCell(0, 0)->MainCell();
    TDataCell& cell = Cell();
    cell.Indicator = std::make_unique<TZb>();
    cell.SaveProps();
    // A plain TZb produces no Linkzb entry at all, not even an empty one.
    EXPECT_EQ(main.Props.find("Linkzb"), std::string::npos);
    cell.Indicator = std::make_unique<OptionObject>(lkGroupDefCell);
    static_cast<OptionObject&>(*cell.Indicator).Options = "kept";
    cell.LoadProps();  // no "GroupDef" in the text: the object keeps its settings
    EXPECT_EQ(static_cast<OptionObject&>(*cell.Indicator).Options, "kept");
}

TEST_F(DataCellInput, AGoneCellLeavesTheIndicatorList)
{
    Cell(0).Indicator = std::make_unique<TZb>();
    Cell(1).Indicator = std::make_unique<TZb>();
    TLinkObj* kept = Cell(1).Indicator.get();
    report.IndicatorObjects = {Cell(0).Indicator.get(), kept};
    report.GetCell(0, 0)->MainCell()->MakeTextCell("x");
    // Destroying a data cell removes its indicator from the report's list and leaves the other
    // entries in order.
    EXPECT_EQ(report.IndicatorObjects, std::vector<TLinkObj*>{kept});
}

TEST_F(DataCellInput, RefreshingTheTextReappliesTheOleFormat)
{
    TDataCell& x = Cell();
    x.DataType = dtX;
    x.OleObject = std::make_unique<TRpOleContainer>(&x);
    for (std::uint8_t format : {1, 0}) {
        x.OLEFormat = format;
        x.RefreshDisplayText();
        // Refreshing the text sets the container's iconic display from OLEFormat: on for a nonzero
        // format and off for zero, in both directions.
        EXPECT_EQ(x.OleObject->Site().Iconic(), format != 0);
    }
}

TEST_F(DataCellInput, APendingRecordIsLoadedBeforeAValueIsRead)
{
    TDataCell& n = Cell();
    n.DataType = dtN;
    n.Width = 12;
    n.Decimals = 2;
    report.GetCell(0, 1)->MainCell()->MakeTextCell("");
    // Indexing, opening the table and loading record 0 all come before typing, so posting writes
    // the typed value into the record.
    report.IndexCells();
    report.OpenDataTable();
    report.LoadCurrentRecord(0);
    n.SetText("5");
    report.PostCurrentRecord();
    task.CurrentUserid = "U2";
    report.LoadCurrentRecord(0);
    // Record 0 has no value for user U2, which shows that records are kept per user id.
    EXPECT_EQ(n.GetValue(), "");

    task.CurrentUserid = "U1";
    report.RecordPending = 1;
    EXPECT_EQ(n.Value, "");
    // With RecordPending set, GetValue loads the record for the current user before answering and
    // clears the flag, even though Value was empty before the call.
    EXPECT_EQ(n.GetValue(), "5");
    EXPECT_EQ(report.RecordPending, 0);
}

// ---- the views of a task: magnitude-adjusted values, the rounding-balance dataset, the data-sheet cell ----

TEST_F(DataCellInput, WhenAReportShowsAdjustedValues)
{
    struct Case {
        std::uint8_t kind, needAdjust, balanceMode;
        bool adjusted;
    };
    // A report is adjusted only when NeedAdjust is set and the balance mode covers its kind. The
    // basic-report bit covers basic and planar reports, the calc-sheet bit covers calculation
    // sheets and views, and query lists are never adjusted.
    const Case cases[] = {
        {rkBasic, 1, kBalanceBasicReports, true},
        {rkPlanar, 1, kBalanceBasicReports, true},
        {rkFormatCal, 1, kBalanceCalcSheets, true},
        {rkView, 1, kBalanceCalcSheets, true},
        {rkBasic, 1, kBalanceCalcSheets, false},
        {rkFormatCal, 1, kBalanceBasicReports, false},
        {rkBasic, 0, kBalanceBasicReports, false},
        {rkQueryList, 1, kBalanceBasicReports | kBalanceCalcSheets, false},
        {rkBasic, 1, 0, false},
    };
    for (const Case& c : cases) {
        report.Kind = c.kind;
        report.NeedAdjust = c.needAdjust;
        task.BalanceMode = c.balanceMode;
        EXPECT_EQ(report.IsUnitAdjusted(), c.adjusted)
            << int(c.kind) << int(c.needAdjust) << int(c.balanceMode);
    }
    TcalcRpf orphan(nullptr);
    // A report without a task is never adjusted.
    EXPECT_FALSE(orphan.IsUnitAdjusted());
}

TEST_F(DataCellInput, ShownValues)
{
    struct Case {
        std::uint8_t kind, balanceMode;
        const char* dataset;
        std::uint8_t type, decimals, reserved, unitAdjust, separators;
        const char* value;
        const char* adjustedText;
        const char* shown;
    };
    const Case cases[] = {
        // Adjusted view: the adjusted text with the task's decimals; N keeps them, I shows whole numbers.
        {rkBasic, kBalanceBasicReports, "main", dtN, 2, 1, 1, 0, "99.99", "12.34", "12.3"},
        {rkBasic, kBalanceBasicReports, "main", dtN, 2, 2, 1, 1, "1", "1234567.891", "1,234,567.89"},
        {rkBasic, kBalanceBasicReports, "main", dtI, 0, 2, 1, 0, "99", "12.5", "13"},
        {rkBasic, kBalanceBasicReports, "main", dtN, 2, 1, 1, 0, "99.99", "", ""},
        // A cell that takes no part shows its own value with its own decimals.
        {rkBasic, kBalanceBasicReports, "main", dtN, 2, 0, 0, 0, "99.999", "12", "100.00"},
        // The rounding-balance dataset of a basic report: the value rounded to the task's decimals, shown
        // with the cell's own.
        {rkBasic, 0, "main_ph", dtN, 2, 0, 1, 0, "12.5", "7", "13.00"},
        {rkPlanar, 0, "MAIN_PH", dtN, 2, 1, 1, 0, "12.25", "7", "12.30"},
        {rkBasic, 0, "Main_PH", dtN, 2, 0, 0, 0, "12.5", "7", "12.50"},
        // Neither: what the cell shows already.
        {rkQueryList, 0, "main_ph", dtN, 2, 0, 1, 0, "12.5", "7", "shown"},
        {rkBasic, kBalanceCalcSheets, "main", dtN, 2, 0, 1, 0, "12.5", "7", "shown"},
        {rkBasic, kBalanceBasicReports, "main", dtC, 0, 0, 1, 0, "abc", "7", "shown"},
    };
    for (const Case& c : cases) {
        report.Kind = c.kind;
        task.BalanceMode = c.balanceMode;
        task.CurrentDataset = c.dataset;
        task.ReserveredDec = c.reserved;
        TDataCell& cell = Cell();
        cell.DataType = c.type;
        cell.Width = 12;
        cell.Decimals = c.decimals;
        cell.IsUnitAdjust = c.unitAdjust;
        cell.Havesprt = c.separators;
        cell.Value = c.value;
        cell.AdjustedText = c.adjustedText;
        // DisplayText is preset so that the cases falling back to it can be recognised.
        cell.DisplayText = "shown";
        EXPECT_EQ(cell.GetDisplayValue(), c.shown)
            << c.value << "/" << c.adjustedText << " kind " << int(c.kind);
    }
}

TEST_F(DataCellInput, TypingInTheAdjustedView)
{
    int announced = 0;
    // Counts the announcements the workbook seam receives when a value changes.
    InstallSeam<IWorkbookSeam>(App::Instance(), std::make_unique<CountingHub>(announced));
    report.Kind = rkBasic;
    task.BalanceMode = kBalanceBasicReports;
    TDataCell& n = Cell();
    n.DataType = dtN;
    n.Width = 6;
    n.Decimals = 2;
    n.Value = "5.00";

    // Any plain number is taken, also one wider than the cell; it becomes the adjusted text only.
    n.SetText("12345.678");
    // In the adjusted view the typed text goes only to AdjustedText: Value keeps 5.00, one change
    // is announced, and no recalculation runs.
    EXPECT_EQ(n.AdjustedText, "12345.678");
    EXPECT_EQ(n.Value, "5.00");
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(report.recalcs, 0);
    // 1e3 is not a plain number, so it is refused even in this view.
    EXPECT_THROW(n.SetText("1e3"), Exception);

    // A cell that takes no part stores the value, still without recalculation.
    TDataCell& i = Cell(1);
    i.DataType = dtI;
    i.Width = 6;
    i.IsUnitAdjust = 0;
    i.SetText("2.5");
    EXPECT_EQ(i.Value, "2.5");
    EXPECT_EQ(report.recalcs, 0);

    // Stored values again: the value is checked and stored, and the report recalculates.
    task.BalanceMode = 0;
    // Now 12345.678 is checked against width 6 and refused.
    EXPECT_THROW(n.SetText("12345.678"), Exception);
    n.SetText("1.5");
    // 1.5 is formatted to the cell's 2 decimals as 1.50, and this path triggers one recalculation.
    EXPECT_EQ(n.Value, "1.50");
    EXPECT_EQ(report.recalcs, 1);
}

TEST_F(DataCellInput, TheDataSheetCellOfTheInformationReport)
{
    // The task's added properties name the data-sheet cell b1, which matches column 1's cell B1
    // despite the different case.
    task.AddProps->WriteString(kDataSheetCellKey, "b1");
    struct Case {
        const char* reportName;
        int col;
        const char* value;
        const char* shown;
    };
    // In xxb the named cell shows the fixed label when it has a value and nothing when it is
    // empty. Other cells, and cells of other reports, show their value.
    const Case cases[] = {
        {"xxb", 1, "2024", "数据表页"},
        {"xxb", 1, "", ""},
        {"xxb", 0, "2024", "2024"},
        {"BB1", 1, "2024", "2024"},  // only in the information report
    };
    for (const Case& c : cases) {
        report.Name = c.reportName;
        TDataCell& cell = Cell(c.col);
        cell.DataType = dtC;
        cell.Width = 10;
        EXPECT_EQ(cell.FormatForDisplay(c.value, false), c.shown) << c.reportName << c.col << c.value;
    }
    task.AddProps->WriteString(kDataSheetCellKey, "");
    report.Name = "xxb";
    // With the key emptied, the cell shows its value again.
    EXPECT_EQ(Cell(1).FormatForDisplay("2024", false), "2024");
}

}  // namespace
}  // namespace qs::api
