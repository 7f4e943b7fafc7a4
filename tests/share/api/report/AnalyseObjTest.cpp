/*
 * Checks the analysis object attached to a report. It covers the refusal of a null owner, and the
 * filter options saved and loaded through a filter the analysis seam makes. It also covers which
 * report kinds read and write an analysis object from a stream. FakeFilter counts its resets and
 * holds plain text, so the test can set and inspect the filter directly.
 */
#include "share/api/report/AnalyseObj.h"

#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/seams/AnalysisSeam.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

class FakeFilter : public IAnalyseFilter {
public:
    void Reset() override
    {
        ++resets;
        text.clear();
    }
    std::string GetText() const override { return text; }
    void SetText(const std::string& t) override { text = t; }
    int resets = 0;
    std::string text;
};

TEST(AnalyseObj, OwnersAndFilterOptions)
{
    // Both owner constructors refuse null; only the task one's message is checked.
    EXPECT_THROW(TanalyseObj(static_cast<TReport*>(nullptr)), Exception);
    try {
        TanalyseObj object(static_cast<TTask*>(nullptr));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "my father is nil!");
    }

    TcalcRpf report(nullptr);
    // Without the analysis subsystem there is no filter option: nothing is written.
    auto plain = TanalyseObj::Make<TanalyseObj>(&report);
    EXPECT_EQ(plain->Report(), &report);
    std::string text = "a=1";
    plain->SaveOptions(text);
    EXPECT_EQ(text, "a=1");

    App app;
    // Filled by the seam when the object asks for a filter, so the test can reach the filter the
    // object holds.
    FakeFilter* made = nullptr;
    class FilterMaker : public TAbsentAnalysisSeam {
    public:
        explicit FilterMaker(FakeFilter*& made) : m_made(made) {}
        std::unique_ptr<IAnalyseFilter> MakeAnalyseFilter(TTask*) override
        {
            auto f = std::make_unique<FakeFilter>();
            m_made = f.get();
            return f;
        }

    private:
        FakeFilter*& m_made;
    };
    InstallSeam<IAnalysisSeam>(app, std::make_unique<FilterMaker>(made));
    auto object = TanalyseObj::Make<TanalyseObj>(&report);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->resets, 1);  // the virtual reset ran
    made->text = "x=1;y=2";
    std::string saved;
    object->SaveOptions(saved);
    // The filter text is quoted, so its ";" stays inside the option instead of splitting the list.
    EXPECT_EQ(saved, "NeedAnalysefilter=true;Analysefilter=\"x=1;y=2\"");
    made->text.clear();
    // With NeedAnalysefilter=false the given filter text is not applied, so the filter stays
    // empty.
    object->LoadOptions("NeedAnalysefilter=false;Analysefilter=z");
    EXPECT_EQ(made->text, "");
    object->LoadOptionsText(saved);
    EXPECT_EQ(made->text, "x=1;y=2");

    std::vector<std::string> lines = {"p=1;", "q=2"};
    // The lines run together into one, "p=1;" followed by "q=2". A ";" is then added before the
    // options because the text is not empty.
    TanalyseObj::SaveOptionsToLines(*object, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"p=1;q=2;NeedAnalysefilter=true;Analysefilter=\"x=1;y=2\""}));
}

TEST(ModelRecords, AnalysisObjectsByKind)
{
    lib::TMemoryStream stream;
    TcalcRpf formatCal(nullptr);
    formatCal.Kind = rkFormatCal;
    // A format-calc report gets an object from an empty stream and writes nothing back, which the
    // zero size shows.
    ReadAnalyseObj(formatCal, stream);  // reads nothing, still gets its object
    EXPECT_NE(formatCal.AnalyseObj, nullptr);
    WriteAnalyseObj(formatCal, stream);
    EXPECT_EQ(stream.Size(), 0);

    TcalcRpf basic(nullptr);
    ReadAnalyseObj(basic, stream);
    EXPECT_EQ(basic.AnalyseObj, nullptr);

    TcalcRpf list(nullptr);
    list.Kind = rkQueryList;
    // A basic report stays without an object, while a query list throws on the empty stream.
    EXPECT_THROW(ReadAnalyseObj(list, stream), Exception);
}

}  // namespace
}  // namespace qs::api
