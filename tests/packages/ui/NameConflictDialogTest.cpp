// The unit-name conflict dialog as a load meets it (the driver made after the dialogs' Install asks it),
// and the bad-package dialog's moves.
#include "formula/Install.h"
#include "lib/AuditItem.h"
#include "packages/Install.h"
#include "packages/LoadDriver.h"
#include "packages/PackageText.h"
#include "packages/Texts.h"
#include "packages/ui/Install.h"
#include "packages/ui/NameConflictDialog.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <fstream>
#include <memory>

namespace qs::packages::ui {
namespace {

using lib::TIntfPtr;
using lib::TMyInterfacedObject;
using uDefaultLoadData::TDefaultCustomLoadData;
using TStep = std::function<void(TfrmDataPackageConflict&)>;

constexpr char kPeriod[] = "2030----";
constexpr char kTaskGuid[] = "{6A0F2B51-3C4D-4E5F-8A9B-0C1D2E3F4A5B}";
constexpr char kTaskMajor[] = "{7B1A3C62-4D5E-4F60-9B0C-1D2E3F4A5B6C}";

class NameConflictDialogTest : public test::QtAppTest {
protected:
    void SetUp() override
    {
        m_ui = &test::InstallScriptedUi();
        formula::Install(m_app);
        packages::Install(m_app);
        // The dialogs' own Install comes last, before the driver is made, so the driver asks the
        // name conflict dialog below.
        Install(m_app);
        const std::string folder = m_dir.Str() + "task/";
        // The sample task is built in a temporary folder, loaded, and has its report tables opened
        // before the period and registration are set.
        m_sample = sample::MakeSampleTask(folder);
        m_task.LoadFromFolder(folder, true);
        m_task.OpenReportTables(m_task.Reports);
        m_task.CurrentBbq = kPeriod;
        api::TRegisterInfo& reg = *m_task.RegInfo;
        // The guid and major version match the header of the package written below, so its units
        // are taken as this task's data.
        reg.Guid = kTaskGuid;
        reg.MajorVersion = kTaskMajor;
        // The task is registered as sample unit 0; units 1 to 3 are the ones the package loads.
        reg.UserId = m_sample.Units[0].UserId;
        reg.UserName = m_sample.Units[0].UserName;
        reg.RegisterType = 0;
        m_facade = m_task.GetNetTaskIntf();
        m_driver = TMyInterfacedObject::Create<TDefaultCustomLoadData>();
        m_driver->SetTask(m_facade);
        // Each dialog the load shows runs the next scripted step in order. A dialog beyond the
        // scripted steps fails the test, and m_shown counts how many dialogs appeared.
        NameConflictDialogRunner() = [this](TfrmDataPackageConflict& dialog) {
            ASSERT_LT(m_shown, m_steps.size()) << "a dialog nobody expected";
            m_steps[m_shown++](dialog);
        };
    }
    // Cleared so no later test runs this closure, which holds this fixture.
    void TearDown() override { NameConflictDialogRunner() = nullptr; }

    // A banner package of the three base units, each under the name "甲" and its number.
    bool LoadRenamedUnits()
    {
        // The names "甲1" to "甲3" differ from the unit names in the task's list, so each unit meets
        // the conflict dialog unless an earlier choice covers it.
        std::string text = "<package>\r\nid=" + std::string(kBannerId) + ";guid=" + kTaskGuid +
                           ";majorVersion=" + kTaskMajor + ";bbq=" + kPeriod +
                           ";format=txt\r\n<structure>\r\n</structure>\r\n<data>\r\n";
        for (int u = 1; u <= 3; ++u)
            text += "userid=" + m_sample.Units[u].UserId + ";username=甲" + std::to_string(u) +
                    ";btype=0;upid=\r\nend of " + m_sample.Units[u].UserId + "\r\n";
        text += "</data>\r\n</package>\r\n";
        const std::string path = m_dir.Str() + "renamed.QYD";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << enc::Utf8ToGbk(text);
        // Returns whether the load succeeded; an abort from the dialog comes out as an exception
        // instead.
        return m_driver->LoadPackage(nullptr, path, 0);
    }

    // The name each base unit was loaded under; empty when it was not loaded.
    std::vector<std::string> LoadedNames()
    {
        std::vector<std::string> names;
        lib::TIntfPtr<api::IRpReportData> xxb = m_facade->GetXxbReport()->GetData();
        for (int u = 1; u <= 3; ++u)
            names.push_back(xxb->Locate(kPeriod, m_sample.Units[u].UserId, "0") ? xxb->GetUserName() : "");
        return names;
    }

    App m_app;
    test::TempDir m_dir;
    test::ScriptedUi* m_ui = nullptr;
    sample::TSampleTask m_sample;
    api::TTask m_task;
    TIntfPtr<api::ITask> m_facade;
    TIntfPtr<TDefaultCustomLoadData> m_driver;
    std::vector<TStep> m_steps;
    std::size_t m_shown = 0;
};

TEST_F(NameConflictDialogTest, ChoicesKeptForTheRestOfTheLoad)
{
    const std::string list1 = m_sample.Units[1].UserName, list2 = m_sample.Units[2].UserName,
                      list3 = m_sample.Units[3].UserName;
    const TStep listNameForAll = [&](TfrmDataPackageConflict& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), texts::kConflictCaption);
        EXPECT_EQ(d.Label1->text().toStdString(), FillIn(texts::kConflictMessage, {"甲1"}));
        // The combo holds the package's name first and the list's name second, with the list's
        // name selected.
        ASSERT_EQ(d.edtUsername->count(), 2);
        EXPECT_EQ(d.edtUsername->itemText(0).toStdString(), "甲1");
        // The list's name is offered first.
        EXPECT_EQ(d.edtUsername->currentText().toStdString(), list1);
        // Ticking CheckBox1 applies the choice to the remaining conflicts, so only one dialog
        // appears.
        d.CheckBox1->setChecked(true);
        d.btnOk->click();
    };
    const TStep dropAll = [](TfrmDataPackageConflict& d) {
        d.rdbDrop->setChecked(true);
        // Choosing drop disables the name field and its label.
        EXPECT_FALSE(d.edtUsername->isEnabled());
        EXPECT_FALSE(d.Label3->isEnabled());
        d.CheckBox1->setChecked(true);
        d.btnOk->click();
    };
    const TStep typedName = [&](TfrmDataPackageConflict& d) {
        // An empty name is refused and the dialog stays open.
        d.edtUsername->setEditText(QStringLiteral("  "));
        d.btnOk->click();
        // A name made only of spaces is refused: the dialog keeps result 0 and shows the
        // enter-name message.
        EXPECT_EQ(d.result(), 0);
        EXPECT_EQ(m_ui->Messages().back(), texts::kEnterUnitName);
        // The spaces around the name are trimmed, and the load stores it as "自定名".
        d.edtUsername->setEditText(QStringLiteral(" 自定名 "));
        d.CheckBox1->setChecked(true);
        d.btnOk->click();
    };
    // Closing drops this unit without remembering the choice, so the next unit asks again.
    const TStep closeBox = [](TfrmDataPackageConflict& d) { d.reject(); };
    const TStep keepPackageName = [](TfrmDataPackageConflict& d) {
        d.edtUsername->setCurrentIndex(0);
        d.btnOk->click();
    };
    struct Case {
        const char* what;
        std::vector<TStep> steps;
        std::vector<std::string> names;
    };
    // Each case lists the dialog steps it expects and the names units 1 to 3 end up with. The
    // close-box case drops unit 1, keeps the package name for unit 2 and drops unit 3.
    const std::vector<Case> cases = {
        {"the list's name, not asked again", {listNameForAll}, {list1, list2, list3}},
        {"dropped, not asked again", {dropAll}, {"", "", ""}},
        // A typed name is this unit's only: later units keep the package's names.
        {"a typed name", {typedName}, {"自定名", "甲2", "甲3"}},
        {"the close box drops and asks again", {closeBox, keepPackageName, closeBox}, {"", "甲2", ""}},
    };
    for (const Case& c : cases) {
        // A new driver for each case forgets the choices kept by the previous load.
        m_driver = TMyInterfacedObject::Create<TDefaultCustomLoadData>();
        m_driver->SetTask(m_facade);
        m_steps = c.steps;
        m_shown = 0;
        EXPECT_TRUE(LoadRenamedUnits()) << c.what;
        EXPECT_EQ(m_shown, c.steps.size()) << c.what;
        EXPECT_EQ(LoadedNames(), c.names) << c.what;
        lib::TIntfPtr<api::IRpReportData> xxb = m_facade->GetXxbReport()->GetData();
        // The loaded rows are deleted so the next case starts with none of the three units
        // present.
        for (int u = 1; u <= 3; ++u)
            if (xxb->Locate(kPeriod, m_sample.Units[u].UserId, "0")) xxb->Delete();
    }
}

TEST_F(NameConflictDialogTest, TheCodeAuditAndAbort)
{
    // The first unit's code fails this check, so OK shows the note and leaves the dialog open.
    m_task.UserCodeAudit = std::make_unique<lib::TAuditItem>();
    m_task.UserCodeAudit->Zz = "LEN(@Id)=3";
    m_task.UserCodeAudit->Note = "代码必须是三位";
    // A failing code keeps the dialog open; "终止" then ends the whole load silently.
    m_steps = {[&](TfrmDataPackageConflict& d) {
        d.btnOk->click();
        EXPECT_EQ(d.result(), 0);
        ASSERT_FALSE(m_ui->Messages().empty());
        EXPECT_NE(m_ui->Messages().back().find("代码必须是三位"), std::string::npos);
        // Button1 ends the whole load: LoadPackage throws an exception with an empty message, and
        // nothing is loaded.
        d.Button1->click();
    }};
    try {
        LoadRenamedUnits();
        ADD_FAILURE() << "the load went on";
    } catch (const qs::Exception& e) {
        EXPECT_EQ(e.Message(), "");
    }
    EXPECT_EQ(m_shown, 1u);
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"", "", ""}));

    // A task that lets a failing code be used closes the dialog after the message.
    m_task.UserCodeAudit->WarnOnly = true;
    // A new driver replaces the one whose load was aborted.
    m_driver = TMyInterfacedObject::Create<TDefaultCustomLoadData>();
    m_driver->SetTask(m_facade);
    m_shown = 0;
    m_steps = {[](TfrmDataPackageConflict& d) {
        d.edtUsername->setCurrentIndex(0);
        d.CheckBox1->setChecked(true);
        d.btnOk->click();
    }};
    EXPECT_TRUE(LoadRenamedUnits());
    EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"甲1", "甲2", "甲3"}));
}

class BadPackagesDialogTest : public test::QtAppTest {
protected:
    void SetUp() override
    {
        m_ui = &test::InstallScriptedUi();
        // Two files whose content is their own name, plus an empty "aside" folder to move them
        // into.
        for (const char* name : {"a.QYD", "b.QYD"}) {
            m_files.push_back((m_dir / name).string());
            std::ofstream(m_files.back()) << name;
        }
        std::filesystem::create_directory(m_dir / "aside");
    }
    void TearDown() override { BadPackagesDialogRunner() = nullptr; }

    App m_app;
    test::TempDir m_dir;
    test::ScriptedUi* m_ui = nullptr;
    std::vector<std::string> m_files;
};

TEST_F(BadPackagesDialogTest, ListsTheFilesAndMovesThemAside)
{
    const std::string aside = (m_dir / "aside").string();
    int runs = 0;
    BadPackagesDialogRunner() = [&](TfrmBadpackage& d) {
        ++runs;
        EXPECT_EQ(d.windowTitle().toStdString(), texts::kBadPackagesCaption);
        EXPECT_TRUE(d.memBadPackages->isReadOnly());
        const QString listed = d.memBadPackages->toPlainText();
        // The first move is cancelled and leaves the files in place; the second moves both, while
        // the list keeps showing the same text.
        m_ui->AnswerText(std::nullopt);  // no folder chosen: nothing moves
        d.btnMoveTo->click();
        EXPECT_TRUE(std::filesystem::exists(m_files[0]));
        m_ui->AnswerText(aside);
        d.btnMoveTo->click();
        EXPECT_EQ(d.memBadPackages->toPlainText(), listed);
        d.btnClose->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    };
    ShowBadPackages(m_files);
    EXPECT_EQ(runs, 1);
    for (const std::string& file : m_files) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
        EXPECT_TRUE(std::filesystem::exists(m_dir / "aside" / std::filesystem::path(file).filename())) << file;
    }
    // Both scripted folder answers were used.
    EXPECT_TRUE(m_ui->AllAnswered());
}

TEST_F(BadPackagesDialogTest, ACallersMoveAndItsError)
{
    std::vector<std::string> folders;
    BadPackagesDialogRunner() = [&](TfrmBadpackage& d) {
        // The list shows one path per line, in the given order.
        EXPECT_EQ(d.memBadPackages->toPlainText().toStdString(), m_files[0] + "\n" + m_files[1]);
        m_ui->AnswerText("/somewhere");
        d.btnMoveTo->click();
    };
    // With a caller's action, the chosen folder goes to that action instead of the dialog's own
    // move. Its exception text is shown as a message, and the files stay where they were.
    ShowBadPackages(m_files, [&](const std::string& folder) {
        folders.push_back(folder);
        throw Exception("无法移动");
    });
    EXPECT_EQ(folders, std::vector<std::string>{"/somewhere"});
    EXPECT_EQ(m_ui->Messages(), std::vector<std::string>{"无法移动"});
    // The caller's action runs instead of the dialog's own moves.
    for (const std::string& file : m_files) EXPECT_TRUE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace qs::packages::ui
