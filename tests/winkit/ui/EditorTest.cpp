#include "winkit/ui/Editor.h"

#include "platform/encoding/Gbk.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/CodeDictionary.h"
#include "tests/support/MessageOf.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/api/DataCellFixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <vector>

namespace qs::winkit {
namespace {

// The sheet that owns the editor: it records the keys handed back to it.
class Owner : public QWidget {
public:
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

class Editor : public test::QtAppTestOf<test::TaskReportFixture> {
protected:
    Editor()
    {
        dir.WriteFile("行业.COD", enc::Utf8ToGbk("2\t2\r\n01\t农业\r\n0101\t水稻\r\n02\t工业\r\n"));
        task.CodeDictionary->LoadFromFolder(dir.Str());
    }
    Owner owner;
    TRpEditor editor{&owner};
};

TEST_F(Editor, LogicalCellsListTheirWordsAndGiveTOrF)
{
    api::TDataCell& cell = Cell();
    cell.DataType = api::dtL;
    cell.LogicFormat = 3;
    editor.BindCell(cell, task.CodeDictionary.get(), false);
    ASSERT_EQ(editor.GetKind(), ekList);
    auto& combo = static_cast<TMyCombobox&>(*editor.GetWindow());
    EXPECT_EQ(combo.GetItemText(0), "×");
    EXPECT_EQ(combo.GetItemText(1), "√");
    combo.Combo().setCurrentIndex(1);
    EXPECT_EQ(editor.GetText(), "T");
    editor.SetText("F");
    EXPECT_EQ(combo.GetText(), "×");
}

TEST_F(Editor, CodeCellsGetTheirTreeOrAClearErrorForAMissingGroup)
{
    api::TDataCell& cell = Cell();
    cell.DataType = api::dtC;
    cell.CodeInput = 1;
    cell.CodeName = "行业";
    editor.BindCell(cell, task.CodeDictionary.get(), false);
    ASSERT_EQ(editor.GetKind(), ekCodeTree);
    auto& combo = static_cast<TTreeCombobox&>(*editor.GetWindow());
    EXPECT_EQ(combo.GetTree().Tree().topLevelItemCount(), 2);
    editor.SetText("0101");
    ASSERT_NE(combo.GetTree().GetSelection(), nullptr);
    EXPECT_EQ(combo.GetTree().GetSelection()->text(0), "0101 水稻");

    cell.CodeName = "没有";
    EXPECT_EQ(test::MessageOf([&] { editor.BindCell(cell, task.CodeDictionary.get(), false); }),
              "不能打开代码组:没有!");
}

TEST_F(Editor, EditKeysAtTheEdgesGoBackToTheOwner)
{
    api::TDataCell& cell = Cell();
    cell.DataType = api::dtN;
    cell.Width = 12;
    cell.Decimals = 2;
    editor.BindCell(cell, task.CodeDictionary.get(), false);
    ASSERT_EQ(editor.GetKind(), ekEdit);
    auto& edit = static_cast<TMyEdit&>(*editor.GetWindow());
    QTest::keyClicks(&edit.Edit(), "-");  // a minus being typed is accepted
    EXPECT_EQ(edit.GetText(), "-");
    editor.SetText("12");
    QTest::keyClick(&edit.Edit(), Qt::Key_Right);  // caret after the last character
    QTest::keyClick(&edit.Edit(), Qt::Key_Left);   // stays in the edit
    QTest::keyClick(&edit.Edit(), Qt::Key_Delete);
    QTest::keyClick(&edit.Edit(), Qt::Key_Return);
    EXPECT_EQ(owner.keys, (std::vector<int>{Qt::Key_Right, Qt::Key_Return}));
    EXPECT_EQ(edit.GetText(), "1");
}

}  // namespace
}  // namespace qs::winkit
