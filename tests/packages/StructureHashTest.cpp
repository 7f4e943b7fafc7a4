#include "packages/Install.h"
#include "packages/StructureHash.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace qs::packages {
namespace {

struct TField {
    const char* name;
    char type;
    int decimals;
    int width;
};

// The fields of one report, in the order the test feeds them.
const std::vector<TField> kFields = {{"A1", 'C', 0, 4},  {"B1", 'N', 2, 14}, {"C1", 'I', 0, 5},
                                     {"D1", 'D', 0, 12}, {"E1", 'M', 0, 10}, {"F1", 'L', 0, 8},
                                     {"G1", 'G', 0, 10}};

std::string ReportDigest(const std::vector<TField>& fields, const std::string& name, const std::string& type)
{
    TReportStructureHash hash;
    hash.Reset();
    for (const TField& f : fields) hash.AddField(f.name, f.type, f.decimals, f.width);
    hash.AddProperty("ShortName", name);
    hash.AddProperty("ReportType", type);
    return hash.GetHash();
}

// The references were computed with Python's hashlib.md5 over the lines the format documents, sorted
// without regard to case, each followed by CR LF, as GBK: for kFields
//   A1 C 4 / B1 N 8 / C1 I 8 / D1 D 20 / E1 M 20 / F1 L 8 / G1 G 10 / ShortName PK / ReportType basic
// (TAB between the parts).
TEST(StructureHash, ReportDigestMatchesTheDocumentedLines)
{
    EXPECT_EQ(ReportDigest(kFields, "PK", "basic"), "7dbab7c1f0fc5a580b38c555a2b78430");
    // A report without fields: its ShortName and ReportType lines only.
    EXPECT_EQ(ReportDigest({}, "EMPTY", "planar"), "691d5eb060033b54d51198436e0c3b6d");
    // The information report adds the user-name cell.
    TReportStructureHash xxb;
    xxb.AddField("A1", 'C', 0, 60);
    xxb.AddValue("ShortName", "XXB");
    xxb.AddValue("ReportType", "xxb");
    xxb.AddValue("usernamecell", "A1");
    EXPECT_EQ(xxb.GetDigest(), "347b98454e342a0a559d3db8f7c7d971");
}

TEST(StructureHash, FieldOrderDoesNotMatterButStructureDoes)
{
    const std::string reference = ReportDigest(kFields, "PK", "basic");
    std::vector<TField> shuffled = kFields;
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        EXPECT_EQ(ReportDigest(shuffled, "PK", "basic"), reference);
    }
    // Widths of numbers, dates and long texts are written fixed; those of C and G fields count.
    struct Change {
        std::size_t field;
        int width;
        bool changes;
    };
    for (const Change c : {Change{1, 20, false}, Change{2, 10, false}, Change{3, 8, false},
                           Change{4, 99, false}, Change{0, 5, true}, Change{6, 11, true}}) {
        std::vector<TField> changed = kFields;
        changed[c.field].width = c.width;
        EXPECT_EQ(ReportDigest(changed, "PK", "basic") != reference, c.changes) << kFields[c.field].name;
    }
    std::vector<TField> renamed = kFields;
    renamed[0].name = "A2";
    EXPECT_NE(ReportDigest(renamed, "PK", "basic"), reference);
    std::vector<TField> retyped = kFields;
    retyped[0].type = 'G';
    EXPECT_NE(ReportDigest(retyped, "PK", "basic"), reference);
    EXPECT_NE(ReportDigest(kFields, "PK", "planar"), reference);
}

// Report names are upper-cased; "_" sorts before letters. Computed with hashlib as above over
// "_LOW planar <empty>", "PK basic <PK>", "XXB xxb <XXB>".
TEST(StructureHash, TaskDigestUpperCasesNamesAndIgnoresOrder)
{
    const std::string pk = ReportDigest(kFields, "PK", "basic");
    TTaskStructureHash task;
    task.AddReport("xxb", "xxb", "347b98454e342a0a559d3db8f7c7d971");
    task.AddReport("pk", "basic", pk);
    task.AddReport("_low", "planar", "691d5eb060033b54d51198436e0c3b6d");
    EXPECT_EQ(task.GetDigest(), "1669937992755e615ddfc15b3e68d9d2");
    task.Reset();
    task.AddReport("_LOW", "planar", "691d5eb060033b54d51198436e0c3b6d");
    task.AddReport("XXB", "xxb", "347b98454e342a0a559d3db8f7c7d971");
    task.AddReport("Pk", "basic", pk);
    EXPECT_EQ(task.GetDigest(), "1669937992755e615ddfc15b3e68d9d2");
}

class StructureHashOfTask : public ::testing::Test {
protected:
    App m_app;
    qs::test::TempDir m_dir;
};

TEST_F(StructureHashOfTask, InstallMakesTheModelsDigestsWork)
{
    EXPECT_FALSE(SeamInstalled<api::IPackageSeam>());
    Install(m_app);
    EXPECT_TRUE(SeamInstalled<api::IPackageSeam>());

    api::TTask task;
    qs::test::LoadSampleTask(task, m_dir.Str());
    const std::string digest = task.CalcStructureHash();
    ASSERT_EQ(digest.size(), 32u);
    EXPECT_TRUE(std::all_of(digest.begin(), digest.end(),
                            [](char c) { return std::isxdigit(c) && !std::isupper(c); }));

    // A number's width leaves the digest alone; a text's changes it; so does a renamed report.
    api::TReport& b1 = *task.FindReport("B1");
    b1.DataCells[0]->Width = 20;
    EXPECT_EQ(task.CalcStructureHash(), digest);
    api::TReport& b2 = *task.FindReport("B2");
    const std::string b2Digest = b2.GetStructureHash();
    b2.DataCells[1]->Width = 41;
    EXPECT_NE(b2.GetStructureHash(), b2Digest);
    EXPECT_NE(task.CalcStructureHash(), digest);
    b2.DataCells[1]->Width = 40;
    EXPECT_EQ(task.CalcStructureHash(), digest);
    b2.Name = "B9";
    EXPECT_NE(task.CalcStructureHash(), digest);
}

}  // namespace
}  // namespace qs::packages
