/*
 * Tests a folder listing widget and a folder combo box against a temporary folder holding an empty
 * zero.xls, sub/报表.xls of 4321 bytes and the subfolder sub/inner. TFileView is driven by SetPath,
 * OpenPath, Return and GoUp, and OnPathChange counts the changes. TDrivesComboBox is checked for
 * the chain of entries it inserts to reach a given path.
 */
#include "winkit/ui/FileView.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>

namespace qs::winkit {
namespace {

class FileViews : public test::QtAppTest {
protected:
    FileViews()
    {
        std::filesystem::create_directories(dir.Path() / "sub" / "inner");
        dir.WriteFile("zero.xls", "");
        dir.WriteFile("sub/报表.xls", std::string(4321, 'x'));
    }
    App m_app;
    test::TempDir dir;
};

TEST_F(FileViews, ListsOpensAndGoesUp)
{
    TFileView view;
    int changes = 0;
    view.OnPathChange = [&changes] { ++changes; };
    view.SetPath(dir.Path().string());
    // The listing holds the folder "sub" first and then zero.xls.
    ASSERT_EQ(view.topLevelItemCount(), 2);
    EXPECT_EQ(view.topLevelItem(0)->text(0), QStringLiteral("sub"));
    EXPECT_EQ(view.topLevelItem(0)->text(1), QString());  // folders show no size
    // Sizes are shown in whole kilobytes: the empty file shows as 1KB, and the 4321-byte file
    // below as 4KB.
    EXPECT_EQ(view.topLevelItem(1)->text(1), QStringLiteral("1KB"));
    EXPECT_EQ(view.CurrentFile(), (dir.Path() / "sub").string());  // the first item is selected
    // A trailing slash names the same folder and a missing folder is refused, so only the first
    // SetPath counts as a change.
    view.SetPath(dir.Path().string() + "/");                       // the same folder: nothing
    view.SetPath((dir.Path() / "missing").string());
    EXPECT_EQ(changes, 1);

    view.show();
    QTest::keyClick(&view, Qt::Key_Return);  // opens the selected folder
    EXPECT_EQ(view.Path(), (dir.Path() / "sub").string());
    ASSERT_EQ(view.topLevelItemCount(), 2);
    EXPECT_EQ(view.topLevelItem(1)->text(1), QStringLiteral("4KB"));
    // keyboardSearch selects the first item whose name starts with the typed text, here the report
    // file, not the subfolder.
    view.keyboardSearch(QStringLiteral("报"));
    EXPECT_EQ(view.currentItem(), view.topLevelItem(1));
    view.GoUp();
    EXPECT_EQ(view.Path(), dir.Path().string());

    // A folder that cannot be read keeps the view where it was, and still tells the owner.
    const int before = changes;
    // Opening a file rather than a folder cannot be listed.
    view.OpenPath((dir.Path() / "zero.xls").string());
    EXPECT_EQ(view.Path(), dir.Path().string());
    EXPECT_EQ(view.topLevelItemCount(), 2);
    EXPECT_EQ(changes, before + 1);
}

TEST_F(FileViews, FolderComboShowsTheChainToItsPath)
{
    TDrivesComboBox combo;
    // A new combo has no current entry until a path is set.
    EXPECT_EQ(combo.currentIndex(), -1);
    const std::string inner = (dir.Path() / "sub" / "inner").string();
    combo.SetPath(inner);
    ASSERT_GE(combo.currentIndex(), 0);
    const TDriveItem& entry = combo.Entries()[static_cast<std::size_t>(combo.currentIndex())];
    EXPECT_EQ(entry.Path, inner);
    // Entries added to reach a path are marked Inserted, and each sits one indent level deeper
    // than the folder entry before it.
    EXPECT_TRUE(entry.Inserted);
    const TDriveItem& parent = combo.Entries()[static_cast<std::size_t>(combo.currentIndex() - 1)];
    EXPECT_EQ(parent.Path, (dir.Path() / "sub").string());
    EXPECT_EQ(entry.Indent, parent.Indent + 1);
    EXPECT_EQ(combo.Path(), inner);
}

}  // namespace
}  // namespace qs::winkit
