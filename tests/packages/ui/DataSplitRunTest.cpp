// The data-split actions: the folder question, the count at the end, a refusal shown with nothing written.
#include "packages/Texts.h"
#include "packages/ui/DataSplitRun.h"

#include "share/api/task/TaskOption.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/packages/PackageFixture.h"

#include <filesystem>

namespace qs::packages::test {
namespace {

class DataSplitRunTest : public qs::test::QtAppTestOf<PackageFixture> {
protected:
    void SetUp() override
    {
        QtAppTestOf::SetUp();
        // Set after the base SetUp, which builds the task this option belongs to.
        m_task.Option->UpLoadErrUserMode = 2;
    }

    std::size_t FilesBelow(const std::string& folder)
    {
        std::size_t n = 0;
        // A bool adds as 0 or 1, so only regular files in the folder and its subfolders are
        // counted.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            n += entry.is_regular_file();
        return n;
    }
};

TEST_F(DataSplitRunTest, FolderAskedFilesWrittenAndCounted)
{
    const std::string folder = File("out");
    std::filesystem::create_directories(folder);
    auto query = MakeQueryList(m_task, File("QL1.DBF"), {m_sample.Units[1].UserId, m_sample.Units[2].UserId});

    // An empty answer stands for a cancelled folder question, and the split then shows and writes
    // nothing.
    m_ui->AnswerText(std::nullopt);  // the folder question cancelled: nothing happens
    ui::ShowDataSplitByQuery(*query, folder);
    EXPECT_TRUE(m_ui->Messages().empty());
    EXPECT_EQ(FilesBelow(folder), 0u);

    m_ui->AnswerText(folder);
    // Two units in the list give two packages, and the message counts them.
    ui::ShowDataSplitByQuery(*query, folder);
    EXPECT_EQ(m_ui->Messages(), std::vector<std::string>{"成功生成2个数据包!"});
    EXPECT_EQ(FilesBelow(folder), 2u);
    ASSERT_FALSE(m_ui->History().empty());
    EXPECT_EQ(m_ui->History().front().kind, "folder");
    EXPECT_EQ(m_ui->History().front().caption, texts::kExportTo);

    m_ui->AnswerText(folder);
    ui::ShowDataSplit(m_task, folder);  // the three direct subordinates of the registered unit
    EXPECT_EQ(m_ui->Messages().back(), "成功生成3个数据包!");
    // The folder is not emptied between runs, so the three new packages join the earlier two: 2 +
    // 3 = 5.
    EXPECT_EQ(FilesBelow(folder), 5u);
    EXPECT_TRUE(m_ui->AllAnswered());
}

TEST_F(DataSplitRunTest, ListWithoutUnitCodesIsRefusedAndWritesNothing)
{
    const std::string folder = File("refused");
    std::filesystem::create_directories(folder);
    auto query = MakeQueryList(m_task, File("QL1.DBF"), {m_sample.Units[1].UserId});
    // Without an indicator on this cell the list has no unit codes, and the split is refused
    // before any file is written.
    query->DataCells[1]->Indicator.reset();
    m_ui->AnswerText(folder);
    ui::ShowDataSplitByQuery(*query, folder);
    EXPECT_EQ(m_ui->Messages(), std::vector<std::string>{texts::kNoUnitCodeCell});
    EXPECT_EQ(FilesBelow(folder), 0u);
}

}  // namespace
}  // namespace qs::packages::test
