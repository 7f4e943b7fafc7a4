// The tool "指标调整工具" and its dialogs over the showcase task: what is enabled, what each action refuses,
// and what it writes (exchange files and the information table read back from their bytes).
#include "analysis/ui/TempzbDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <filesystem>

#include "analysis/Objects.h"
#include "analysis/ui/FilterDialogs.h"
#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/qt/QtText.h"
#include "tests/analysis/TempzbFixture.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/api/RawTable.h"
#include "winkit/Install.h"
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/Install.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

namespace qs::analysis::ui {
namespace {

class TempzbTool : public qs::test::QtAppTestOf<test::TempzbFixture> {
protected:
    TempzbTool()
    {
        TempzbFilesPicker() = [this] { return pickedFiles; };
        TempzbFolderOpener() = [this](const std::string& folder) { openedFolders.push_back(folder); };
        winkit::Install(app);
        workbook::ui::Install(app);
        book = std::make_unique<workbook::TTaskBook>(nullptr);
        book->GetHandle()->resize(700, 400);
        book->SetTask(&task);
        list = &AddTable("Query9", false);
        AddRow(*list, {test::Enterprise(1), "甲", "1", ""});
        AddRow(*list, {test::Enterprise(2), "乙", "2", ""});
        tables.SetTask(&task);
    }
    ~TempzbTool() override
    {
        tables.Clear();  // the tables' sheets close while the book is there
        book.reset();
        FilterDialogRunner() = nullptr;
        TempzbFilesPicker() = keptPicker;
        TempzbFolderOpener() = keptOpener;
    }

    // The values a column of the shown sheet's grid holds, row by row.
    static std::vector<std::string> Column(TfrmZbAdjustTool& tool, int column)
    {
        std::vector<std::string> values;
        if (!tool.isVisible()) tool.show();  // the sheet's grid pages as many rows as the window shows
        tool.view.LayoutInHost();
        workbook::TRpSheet* sheet = tool.view.GetSheet();
        workbook::TRpDBGrid* grid = sheet ? sheet->Grid() : nullptr;
        EXPECT_NE(grid, nullptr);
        if (!grid) return values;
        for (int row = 0; grid->GetRecNo(row) >= 0; ++row) {
            std::string text;
            grid->GetCellText(row, column, text);
            values.push_back(lib::Trim(text));
        }
        return values;
    }
    // The caption of a column of the shown sheet's grid.
    static std::string Caption(TfrmZbAdjustTool& tool, int column)
    {
        workbook::TRpDBGrid* grid = tool.view.GetSheet() ? tool.view.GetSheet()->Grid() : nullptr;
        api::TMainCell* cell = grid ? grid->GetColumnCell(column) : nullptr;
        return cell && cell->GetDataCell() ? ZbColumnCaption(*cell->GetDataCell()) : std::string();
    }
    static std::vector<bool> Enabled(TfrmZbAdjustTool& tool)
    {
        std::vector<bool> states;
        for (QAction* a : {tool.importAction, tool.exportAction, tool.writeBackAction, tool.renameAction,
                           tool.deleteAction, tool.exitAction})
            states.push_back(a->isEnabled());
        return states;
    }

    TTextFilesPicker keptPicker = TempzbFilesPicker();
    std::function<void(const std::string&)> keptOpener = TempzbFolderOpener();
    TTempzbTables& tables = GetTempzbTables();
    std::unique_ptr<workbook::TTaskBook> book;
    api::TReport* list = nullptr;
    std::vector<std::string> pickedFiles;
    std::vector<std::string> openedFolders;
};

TEST_F(TempzbTool, OpeningSelectsTheNamedTableOrTheFirstAndEnablesByIt)
{
    {
        TfrmZbAdjustTool empty(tables, "none", book.get());
        EXPECT_EQ(empty.windowTitle(), QStringLiteral("指标调整工具"));
        EXPECT_EQ(empty.Current(), nullptr);
        EXPECT_EQ(Enabled(empty), (std::vector<bool>{false, false, false, false, false, true}));
    }
    tables.Build(*list, "一");
    tables.Build(*list, "二");
    struct TCase {
        std::string Asked, Shown;
    };
    for (const TCase& c : {TCase{"二", "二"}, TCase{"not listed", "一"}}) {
        TfrmZbAdjustTool tool(tables, c.Asked, book.get());
        ASSERT_NE(tool.Current(), nullptr);
        EXPECT_EQ(tool.Current()->Name, c.Shown);
        EXPECT_EQ(Enabled(tool), std::vector<bool>(6, true));
        EXPECT_EQ(Column(tool, 0), (std::vector<std::string>{test::Enterprise(1), test::Enterprise(2)}));
        EXPECT_EQ(Caption(tool, 1), "单位名称");
    }
}

// The model asks the book for its active sheet: while the tool is the active window and shows a table,
// that is the tool's sheet; otherwise the selected tab's.
TEST_F(TempzbTool, WhileActiveTheToolsSheetIsTheBooksActiveSheet)
{
    book->ShowReport(*task.GetXxbReport());
    api::IRpSheet* tab = book->ActiveSheet();
    ASSERT_NE(tab, nullptr);
    const auto activate = [](QWidget& window) {
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    };
    {
        TfrmZbAdjustTool empty(tables, "none", book.get());
        ASSERT_TRUE(activate(empty));
        EXPECT_EQ(book->GetActiveSheet(), tab);  // no table shown
    }
    tables.Build(*list, "一");
    TfrmZbAdjustTool tool(tables, "一", book.get());
    ASSERT_TRUE(activate(tool));
    ASSERT_NE(tool.view.GetSheet(), nullptr);
    EXPECT_EQ(book->GetActiveSheet(), static_cast<api::IRpSheet*>(tool.view.GetSheet()));
    EXPECT_EQ(book->ActiveSheet(), tab);  // the book's own tab stays
    QWidget other;
    ASSERT_TRUE(activate(other));
    EXPECT_EQ(book->GetActiveSheet(), tab);
}

// Picking a listed table in the chooser previews its sheet in a window that stays on top; typing, a pick
// of a name not listed and the choice itself close it.
TEST_F(TempzbTool, TheChooserPreviewsAListedTableUntilTyping)
{
    api::TReport& one = *tables.Build(*list, "一").Report;
    {
        TfrmChooseTempzb bookless(tables, "新建临时指标表2", nullptr);
        emit bookless.nameBox->activated(0);
        EXPECT_EQ(bookless.PreviewWindow(), nullptr);
    }
    TfrmChooseTempzb chooser(tables, "新建临时指标表2", book.get());
    chooser.show();
    ASSERT_EQ(chooser.nameBox->count(), 1);
    emit chooser.nameBox->activated(0);
    QWidget* preview = chooser.PreviewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(S(preview->windowTitle()), "预览:一");
    EXPECT_TRUE(preview->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_NE(chooser.PreviewView()->GetSheet(), nullptr);
    EXPECT_EQ(chooser.PreviewView()->GetSheet()->Report(), &one);
    chooser.PreviewView()->LayoutInHost();
    workbook::TRpDBGrid* grid = chooser.PreviewView()->GetSheet()->Grid();
    ASSERT_NE(grid, nullptr);
    std::string first;
    grid->GetCellText(0, 0, first);
    EXPECT_EQ(lib::Trim(first), test::Enterprise(1));

    QTest::keyClicks(chooser.nameBox->lineEdit(), "x");
    EXPECT_EQ(chooser.PreviewWindow(), nullptr);
    EXPECT_EQ(book->FindBookSheet(one, false), nullptr);  // the sheet went with the preview

    emit chooser.nameBox->activated(0);
    ASSERT_NE(chooser.PreviewWindow(), nullptr);
    chooser.nameBox->setCurrentText(QStringLiteral("新的"));
    EXPECT_TRUE(chooser.TryAccept());
    EXPECT_EQ(chooser.PreviewWindow(), nullptr);
    EXPECT_EQ(chooser.Name(), "新的");
}

TEST_F(TempzbTool, ImportExportAndWriteBack)
{
    tables.Build(*list, "调整");
    TfrmZbAdjustTool tool(tables, "调整", book.get());

    // Import: a refused file changes nothing and says why; good files add and update rows by unit code.
    const std::string bad = dir.Str() + "bad.txt", good = dir.Str() + "good.txt";
    lib::WriteFileAtomic(bad, "a\tb\r\n1\t2\r\n");
    lib::WriteFileAtomic(good, enc::Utf8ToGbk("单位代码\t单位名称\t从业人数\t备注\r\n" + test::Enterprise(1) +
                                              "\t改名\t77\t备\\t注\r\n999\t新单位\t5\t\r\n"));
    pickedFiles = {bad};
    tool.ImportText();
    EXPECT_EQ(Column(tool, 0).size(), 2u);
    pickedFiles = {good};
    tool.ImportText();
    EXPECT_EQ(Column(tool, 1), (std::vector<std::string>{"改名", "乙", "新单位"}));
    EXPECT_EQ(Column(tool, 3), (std::vector<std::string>{"备\t注", "", ""}));
    const std::vector<std::string> messages = ui->Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "导入数据失败！\r\n" + bad + "\r\n文件结构不合法！");
    EXPECT_EQ(messages[1], "导入成功!");

    // Export: a blank folder keeps the settings open; then the files go to the folder, which is opened.
    const std::string out = dir.Str() + "out/";
    std::filesystem::create_directories(out);
    int shown = 0;
    FilterDialogRunner() = [&](QDialog& dialog) {
        auto* settings = dynamic_cast<TfrmTempzbExport*>(&dialog);
        if (!settings) return int(QDialog::Rejected);
        ++shown;
        EXPECT_EQ(settings->prefixSpin->value(), 6);
        EXPECT_EQ(settings->columnBox->itemText(0), QStringLiteral("(空)"));
        EXPECT_EQ(settings->columnBox->count(), 3);  // name and remark; the code and the number are not offered
        EXPECT_FALSE(settings->TryAccept());
        settings->folderEdit->setText(Q(out));
        settings->prefixSpin->setValue(3);
        return int(settings->TryAccept() ? QDialog::Accepted : QDialog::Rejected);
    };
    tool.ExportText();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ui->Messages().back(), "导出路径不能为空!");
    EXPECT_EQ(openedFolders, std::vector<std::string>{out});
    EXPECT_EQ(qs::test::ReadFileBytes(out + "999.TXT"),
              enc::Utf8ToGbk("单位代码\t单位名称\t从业人数\t备注\r\n999\t新单位\t5\t\r\n"));
    EXPECT_TRUE(std::filesystem::exists(out + test::Enterprise(1).substr(0, 3) + ".TXT"));

    // Write-back: the information table, read from its bytes, has the changed name of the unit that has a
    // record, and no record for the unit that has none.
    tool.WriteBack();
    EXPECT_EQ(ui->Messages().back(), "回写成功!");
    api::TReport& xxb = *task.GetXxbReport();
    const std::string infoFile = xxb.GetDataTableFileName();
    const std::string nameField = xxb.FindDataCell("B1")->GetDbFieldName();
    xxb.MainTable.reset();
    const app::TRawTable info(qs::test::ReadFileBytes(infoFile));
    const auto byKey = info.ByKey();
    ASSERT_TRUE(byKey.count(task.CurrentBbq + "|" + test::Enterprise(1) + "|0"));
    EXPECT_EQ(info.Text(byKey.at(task.CurrentBbq + "|" + test::Enterprise(1) + "|0"), nameField),
              enc::Utf8ToGbk("改名"));  // tables hold GBK
    EXPECT_FALSE(byKey.count(task.CurrentBbq + "|999|0"));
}

TEST_F(TempzbTool, RenameAndDelete)
{
    tables.Build(*list, "一");
    tables.Build(*list, "二");
    TfrmZbAdjustTool tool(tables, "一", book.get());
    ui->AnswerValues(std::vector<std::string>{" "});
    ui->AnswerValues(std::vector<std::string>{"二"});
    ui->AnswerValues(std::vector<std::string>{"一"});  // its own name is accepted
    tool.Rename();
    ui->AnswerValues(std::vector<std::string>{"三"});
    tool.Rename();
    EXPECT_EQ(ui->Messages(),
              (std::vector<std::string>{"名称不能为空!", "二已经存在!", "已命名为:一", "已命名为:三"}));
    EXPECT_EQ(S(tool.tableBox->currentText()), "三");
    EXPECT_NE(tables.Find("三"), nullptr);

    const std::string folder = tables.Folder();
    const std::string reportName = tables.Find("三")->Report->Name;
    ui->AnswerMessage(qs::ui::Answer::No);
    tool.DeleteCurrent();
    EXPECT_NE(tables.Find("三"), nullptr);
    ui->AnswerMessage(qs::ui::Answer::Yes);
    tool.DeleteCurrent();
    EXPECT_EQ(ui->History().back().text, "确定要删除三吗?");
    EXPECT_EQ(tables.Find("三"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder + reportName + ".rpf"));
    EXPECT_EQ(S(tool.tableBox->currentText()), "二");
    ui->AnswerMessage(qs::ui::Answer::Yes);
    tool.DeleteCurrent();
    EXPECT_EQ(tool.Current(), nullptr);
    EXPECT_FALSE(tool.deleteAction->isEnabled());
    EXPECT_TRUE(ui->AllAnswered());
}

TEST_F(TempzbTool, AListBecomesANewTableOrRefreshesAListedOne)
{
    std::vector<std::string> proposals;
    std::vector<std::string> answers = {"  ", "月报调整"};
    int toolOpened = 0;
    std::string toolTable;
    FilterDialogRunner() = [&](QDialog& dialog) {
        if (auto* tool = dynamic_cast<TfrmZbAdjustTool*>(&dialog)) {
            ++toolOpened;
            toolTable = tool->Current() ? tool->Current()->Name : "";
            return int(QDialog::Rejected);
        }
        auto* chooser = dynamic_cast<TfrmChooseTempzb*>(&dialog);
        if (!chooser) return int(QDialog::Rejected);
        proposals.push_back(S(chooser->nameBox->currentText()));
        for (; !answers.empty(); answers.erase(answers.begin())) {
            chooser->nameBox->setCurrentText(Q(answers.front()));
            if (chooser->TryAccept()) {
                answers.erase(answers.begin());
                return int(QDialog::Accepted);
            }
        }
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(MakeTempzbFromList(task, *list, book.get(), nullptr));
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"名称不能为空"});
    EXPECT_EQ(toolOpened, 1);
    EXPECT_EQ(toolTable, "月报调整");

    // The same name again imports into the listed table: rows updated by unit code, new ones appended.
    AddRow(*list, {test::Enterprise(3), "丙", "3", ""});
    answers = {"月报调整"};
    ASSERT_TRUE(MakeTempzbFromList(task, *list, book.get(), nullptr));
    EXPECT_EQ(proposals, (std::vector<std::string>{"新建临时指标表1", "新建临时指标表2"}));
    EXPECT_EQ(tables.Count(), 1u);
    EXPECT_EQ(Rows(*tables.Find("月报调整")->Report), Rows(*list));

    // Cancelling ends without a table; a list without a unit-code column is refused before asking.
    answers.clear();
    EXPECT_FALSE(MakeTempzbFromList(task, *list, book.get(), nullptr));
    api::TReport& planar = AddPlanar("P9", false);
    planar.Alias = "P9";
    EXPECT_FALSE(MakeTempzbFromList(task, planar, book.get(), nullptr));
    EXPECT_EQ(ui->Messages().back(), "P9不是合法的临时指标表!");
    EXPECT_EQ(proposals.size(), 3u);
}

}  // namespace
}  // namespace qs::analysis::ui
