// The resume dialog against the stand-in: listing, login, a resumed upload that sends what the server
// lacks, and a cancel during the resume.
#include "lib/StringMap.h"
#include "packages/ui/ContinueUploadDialog.h"
#include "platform/base/App.h"
#include "transport/ContinueUpload.h"
#include "transport/NewUploadData.h"
#include "transport/RpServer.h"
#include "winkit/ui/ProgressWindows.h"

#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qs::packages::ui {
namespace {

using transport::test::TReportServer;

// The part before the dot is sent as the task guid and the part after it as the major version,
// which is why the listtask check further down expects "{G}" and "2".
constexpr const char* kTaskId = "{G}.2";

// The output is deterministic, so a later call with the same size rebuilds the exact package for
// comparison. For example, Bytes(3) is the bytes 0, 13 and 26, and at i = 101 the i/101 term gives
// (1313 + 1) & 0xFF = 34.
std::string Bytes(std::size_t n)
{
    std::string data(n, '\0');
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 13 + i / 101) & 0xFF);
    return data;
}

class ContinueUploadDialogTest : public test::QtAppTest {
protected:
    test::TempDir m_home;
    // Members are built in declaration order, so m_home exists before its path is read here, and
    // the variable is already set when m_app is constructed after it.
    test::ScopedEnv m_env{"QUILLSTACK_HOME", m_home.Path().string()};
    App m_app;
    // Records every message shown and hands out scripted answers, which the tests read back
    // through Messages and AnswerMessage.
    test::ScriptedUi& m_ui = test::InstallScriptedUi();

    std::string Work() const { return m_home.Str() + "datapkg/"; }

    // An upload of the task cut at piece 2 of 4, leaving its pieces and "info.txt".
    void Interrupt(TReportServer& server, const std::string& taskid = kTaskId, int dropAt = 2)
    {
        // With 1000-byte pieces, the 3500-byte package below makes four pieces, the last of 500
        // bytes. The server drops the connection at the given index, so the upload fails and
        // leaves its resume folder behind.
        server.SetScenario(R"({"datafilemaxsize": "1000", "drop_at_index": )" + std::to_string(dropAt) + "}");
        transport::TRpServer rp;
        rp.SetServerUrl("127.0.0.1:" + std::to_string(server.Port()));
        rp.LoginTask("T1", "U1", "pw1", "");
        const auto package = m_home.WriteFile("p.JMZ", Bytes(3500));
        lib::TStringMap options;
        options.WriteString("bbq", "2024----");
        transport::TNewUploadData upload(rp, options, "ds", Work(), package.string(), taskid);
        // The failure is expected; only the folder it leaves matters here.
        EXPECT_THROW(upload.Upload(nullptr), std::exception);
        // Later requests must succeed, so the drop is taken out again before any dialog runs.
        server.SetScenario(R"({"datafilemaxsize": "1000"})");
    }
};

TEST_F(ContinueUploadDialogTest, NothingToResume)
{
    TFrmContinueUploadData dialog(kTaskId, Work());
    EXPECT_EQ(dialog.comBoPkg->count(), 0);
    // With no folder listed, Next shows a single message and stays on the first page.
    dialog.NextFromSelect();
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"请选择需要续传的数据包!"});
    EXPECT_EQ(dialog.PageName(), "selectPkg");
}

TEST_F(ContinueUploadDialogTest, ResumesOnlyTheMissingPieces)
{
    TReportServer server;
    Interrupt(server);
    Interrupt(server, "{OTHER}.1");  // another task's folder is not offered
    TFrmContinueUploadData dialog(kTaskId, Work());
    ASSERT_EQ(dialog.comBoPkg->count(), 1);
    EXPECT_EQ(dialog.lblDescription->text().toStdString(),
              std::string("任务ID:") + kTaskId + "\r\n报表期:2024----\r\n");
    EXPECT_NE(dialog.comBoPkg->itemText(0).toStdString().find(Work()), std::string::npos);
    std::vector<int> pauses;
    // Replacing the sleep keeps the status polling from waiting in real time.
    dialog.poll.sleep = [&](int ms) { pauses.push_back(ms); };
    dialog.NextFromSelect();
    EXPECT_EQ(dialog.PageName(), "Login");  // no password is kept: the user types it
    EXPECT_EQ(dialog.Server_Combo_URL->currentText().toStdString(),
              "http://127.0.0.1:" + std::to_string(server.Port()) + "/");
    EXPECT_EQ(dialog.edtUserid->text(), QStringLiteral("U1"));
    EXPECT_TRUE(dialog.edtpassword->text().isEmpty());
    dialog.edtpassword->setText(QStringLiteral("wrong"));
    dialog.NextFromLogin();
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"密码错误"});
    EXPECT_EQ(dialog.PageName(), "Login");
    dialog.edtpassword->setText(QStringLiteral("pw1"));
    // Counted first so that only the uploads made by the resume are compared below.
    const std::size_t before = server.RequestsTo("/client/uploadfile.do", "upload").size();
    dialog.NextFromLogin();
    // Still one message means the successful resume added none; if it did, the streamed text shows
    // the extra one.
    EXPECT_EQ(m_ui.Messages().size(), 1u) << m_ui.Messages().back();
    EXPECT_EQ(dialog.PageName(), "progress");
    EXPECT_TRUE(dialog.btnFinish->isEnabled());
    std::vector<std::string> resent;
    const auto uploads = server.RequestsTo("/client/uploadfile.do", "upload");
    for (std::size_t i = before; i < uploads.size(); ++i) resent.push_back(uploads[i].Field("index"));
    EXPECT_EQ(resent, (std::vector<std::string>{"0", "2", "3"}));  // piece 1 reached the server before
    // The pieces the server kept and the pieces resent join back into exactly the original bytes.
    EXPECT_EQ(server.ReadStateFile("committed.bin"), Bytes(3500));
    const auto find = server.RequestsTo("/client/listtask.jsp");
    ASSERT_FALSE(find.empty());
    EXPECT_EQ(find.back().Field("guid"), "{G}");
    EXPECT_EQ(find.back().Field("majorVersion"), "2");
    EXPECT_EQ(find.back().Field("notasklevel"), "true");
    // the folder is gone; the other task's stays
    EXPECT_EQ(transport::ListResumeFolders(Work()).size(), 1u);
    std::string opened;
    // The file name is captured instead of opening the details file, so its name and content can
    // be checked.
    dialog.OpenFile = [&](const std::string& file) { opened = file; };
    dialog.SaveDetails();
    EXPECT_EQ(opened.substr(opened.size() - 4), ".TXT");
    EXPECT_FALSE(test::ReadFileBytes(opened).empty());
}

TEST_F(ContinueUploadDialogTest, UnknownTaskAndUnreachableServer)
{
    TReportServer server;
    Interrupt(server, "{X}.1", 1);
    TFrmContinueUploadData dialog("{X}.1", Work());
    dialog.NextFromSelect();
    dialog.edtpassword->setText(QStringLiteral("pw1"));
    // With the right password the server still answers that it has no such task, and the page
    // stays on Login.
    dialog.NextFromLogin();
    dialog.Server_Combo_URL->setEditText(QStringLiteral("127.0.0.1:") +
                                         QString::number(transport::test::FreePort()));
    dialog.NextFromLogin();
    EXPECT_EQ(m_ui.Messages(),
              (std::vector<std::string>{"服务器上不存在对应的任务taskid:{X}.1",
                                        "不能正确连接到服务器:127.0.0.1:" +
                                            dialog.Server_Combo_URL->currentText().toStdString().substr(10)}));
    EXPECT_EQ(dialog.PageName(), "Login");
}

TEST_F(ContinueUploadDialogTest, CancelDuringTheResumeAsksFirst)
{
    TReportServer server;
    Interrupt(server);
    // The server never finishes merging, so the dialog keeps polling and calls the sleep hook,
    // where the cancel is scripted.
    server.SetScenario(R"({"datafilemaxsize": "1000", "merge_statuses": ["ENDLESS"]})");
    TFrmContinueUploadData dialog(kTaskId, Work());
    dialog.NextFromSelect();
    dialog.edtpassword->setText(QStringLiteral("pw1"));
    int waits = 0;
    dialog.poll.sleep = [&](int) {
        // Only the first wait scripts anything: declining the question leaves the dialog open, and
        // accepting it cancels.
        if (++waits == 1) {
            m_ui.AnswerMessage(qs::ui::Answer::No);
            dialog.CancelClicked();  // No: the upload goes on
            EXPECT_TRUE(dialog.isVisible() || !dialog.isHidden());
            m_ui.AnswerMessage(qs::ui::Answer::Yes);
            dialog.CancelClicked();
        }
    };
    // The dialog is shown so the visibility check inside the hook sees a live dialog.
    dialog.show();
    dialog.NextFromLogin();
    // A single wait proves the cancel stopped the polling before a second sleep.
    EXPECT_EQ(waits, 1);
    const auto merge = server.RequestsTo("/client/uploadfile.do", "query");
    ASSERT_EQ(merge.size(), 2u);
    // The first status query carries no cancel, and the one after the accepted question asks the
    // server to cancel.
    EXPECT_EQ(merge[0].Field("cancel"), "false");
    EXPECT_EQ(merge[1].Field("cancel"), "true");
    const std::vector<std::string> messages = m_ui.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "是否取消正在进行的操作？");
    // rfind with position 0 only matches at the start, so this is a prefix check on the merge
    // failure message.
    EXPECT_EQ(messages[2].rfind("服务器合并分包失败:CANCEL", 0), 0u) << messages[2];
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(server.RequestsTo("/client/uploaddata.do", "upload").size() > 0);
    EXPECT_EQ(transport::ListResumeFolders(Work()).size(), 1u);  // kept for another attempt
}

}  // namespace
}  // namespace qs::packages::ui
