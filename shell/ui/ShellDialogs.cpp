/*
 * Small modal dialogs of the shell, plus one modeless window. An input box accepts trimmed,
 * non-empty text and can refuse it through a check callback. A settings dialog shows four folders
 * that change only by browsing. A stays-on-top find-and-replace window reports each button press
 * through OnFind or OnReplace. A viewer shows GBK text files in a fixed-pitch font, and a
 * frameless about box closes on a left click. Each dialog except the find window has a free
 * function that builds it, runs exec and hands back the result.
 */
#include "shell/ui/ShellDialogs.h"
#include "shell/ui/MainWindowParts.h"

#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "lib/SysInfo.h"
#include "lib/ui/StartupPicture.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "shell/StartUp.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qs::shell::ui {

// ---- the input box ----

TfmInputBox::TfmInputBox(const std::string& caption, const std::string& prompt, const std::string& text,
                         QWidget* parent)
    : QDialog(parent)
{
    // The OK button is enabled only while the trimmed text is non-empty. follow runs once here so
    // the initial text sets the state; for example, "  " leaves OK disabled.
    setWindowTitle(Q(caption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Q(prompt), this));
    m_edit = new QLineEdit(Q(text), this);
    layout->addWidget(m_edit);
    m_ok = lib::AddOkCancelRow(*this, *layout, [this] { accept(); });
    m_ok->setDefault(true);
    const auto follow = [this] { m_ok->setEnabled(!Text().empty()); };
    connect(m_edit, &QLineEdit::textChanged, this, follow);
    follow();
}

// Both accept and the OK button's state go by this trimmed result, not by the raw edit text.
std::string TfmInputBox::Text() const { return lib::Trim(m_edit->text().toStdString()); }

// Empty text never closes the box. OnCheck rejects text by throwing: a non-empty message is shown,
// an empty one rejects silently, and in both cases the box stays open.
void TfmInputBox::accept()
{
    if (Text().empty()) return;
    if (OnCheck) {
        try {
            OnCheck(Text());
        } catch (const std::exception& error) {
            if (*error.what()) qs::ui::ShowMessage("提示", error.what(), qs::ui::Icon::Information);
            return;
        }
    }
    QDialog::accept();
}

// On OK, text gets the trimmed input; on cancel it is set to an empty string. The return value
// tells which case happened.
bool InputBoxCheck(const std::string& caption, const std::string& prompt, const std::string& initial,
                   std::string& text, std::function<void(const std::string&)> onCheck)
{
    TfmInputBox box(caption, prompt, initial);
    box.OnCheck = std::move(onCheck);
    const bool ok = box.exec() == QDialog::Accepted;
    text = ok ? box.Text() : std::string();
    return ok;
}

// ---- the working folders ----

TfmSystemSetting::TfmSystemSetting(const TSystemSetting& setting, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("系统设置"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The row order fixes the Folder index that Store reads back: 0 upsend, 1 audit, 2 data
    // package, 3 task.
    const std::pair<const char*, const std::string*> rows[] = {{"上报目录：", &setting.UpsendDir},
                                                               {"审核目录：", &setting.AuditFileDir},
                                                               {"数据包目录：", &setting.DataPackageDir},
                                                               {"任务目录：", &setting.Taskdir}};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromUtf8(rows[i].first), this), i, 0);
        auto* edit = new QLineEdit(Q(*rows[i].second), this);
        // The edits are read-only, so a folder changes only through its "..." button.
        edit->setReadOnly(true);
        edit->setMinimumWidth(320);
        grid->addWidget(edit, i, 1);
        m_edits.at(static_cast<std::size_t>(i)) = edit;
        auto* browse = new QPushButton(QStringLiteral("..."), this);
        browse->setFixedWidth(30);
        connect(browse, &QPushButton::clicked, this, [this, i] { Browse(i); });
        grid->addWidget(browse, i, 2);
    }
    layout->addLayout(grid);
    lib::AddOkCancelRow(*this, *layout, [this] { accept(); });
}

// The folder chooser starts at the current text. If it returns nothing, the edit keeps its value.
void TfmSystemSetting::Browse(int index)
{
    QLineEdit& edit = Folder(index);
    if (const std::optional<std::string> folder = qs::ui::Port().ChooseFolder("", edit.text().toStdString()))
        edit.setText(Q(*folder));
}

void TfmSystemSetting::Store(TSystemSetting& setting) const
{
    setting.UpsendDir = Folder(0).text().toStdString();
    setting.AuditFileDir = Folder(1).text().toStdString();
    setting.DataPackageDir = Folder(2).text().toStdString();
    setting.Taskdir = Folder(3).text().toStdString();
}

// The caller's setting is overwritten and saved only on OK. On cancel it is untouched and false is
// returned.
bool EditSystemSetting(TSystemSetting& setting, QWidget* parent)
{
    TfmSystemSetting dialog(setting, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.Store(setting);
    SaveSystemSetting(setting);
    return true;
}

// ---- the find-and-replace window ----

TfmMyFindDialog::TfmMyFindDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    // The window is modeless and stays on top, so the text it searches can still be edited while
    // it is open.
    setWindowTitle(QStringLiteral("替换"));
    setModal(false);
    auto* layout = new QHBoxLayout(this);
    auto* fields = new QGridLayout;
    m_find = new QLineEdit(this);
    m_replace = new QLineEdit(this);
    auto* findLabel = new QLabel(QStringLiteral("查找内容(&N)："), this);
    findLabel->setBuddy(m_find);
    auto* replaceLabel = new QLabel(QStringLiteral("替换为(&P)："), this);
    replaceLabel->setBuddy(m_replace);
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_find, 0, 1);
    fields->addWidget(replaceLabel, 1, 0);
    fields->addWidget(m_replace, 1, 1);
    m_wholeWord = new QCheckBox(QStringLiteral("全字匹配"), this);
    m_wholeWord->setChecked(true);
    fields->addWidget(m_wholeWord, 2, 0, 1, 2);
    layout->addLayout(fields);
    auto* buttons = new QVBoxLayout;
    m_findNext = new QPushButton(QStringLiteral("查找下一个"), this);
    m_replaceOne = new QPushButton(QStringLiteral("替换"), this);
    m_replaceAll = new QPushButton(QStringLiteral("全部替换"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton* button : {m_findNext, m_replaceOne, m_replaceAll, close}) buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    // All three action buttons are disabled while the search text is empty.
    const auto follow = [this] {
        const bool any = !m_find->text().isEmpty();
        for (QPushButton* button : {m_findNext, m_replaceOne, m_replaceAll}) button->setEnabled(any);
    };
    connect(m_find, &QLineEdit::textChanged, this, follow);
    follow();
    // Each button sets exactly one flag through a designated initializer, and Fire adds WholeWord.
    // Find next goes to OnFind; replace and replace all go to OnReplace.
    connect(m_findNext, &QPushButton::clicked, this, [this] { Fire(OnFind, {.FindNext = true}); });
    connect(m_replaceOne, &QPushButton::clicked, this, [this] { Fire(OnReplace, {.Replace = true}); });
    connect(m_replaceAll, &QPushButton::clicked, this, [this] { Fire(OnReplace, {.ReplaceAll = true}); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

std::string TfmMyFindDialog::FindText() const { return m_find->text().toStdString(); }

std::string TfmMyFindDialog::ReplaceText() const { return m_replace->text().toStdString(); }

// options is taken by value so WholeWord can be filled in. An unset callback makes the press do
// nothing.
void TfmMyFindDialog::Fire(const std::function<void(const TFindOptions&)>& event, TFindOptions options) const
{
    options.WholeWord = m_wholeWord->isChecked();
    if (event) event(options);
}

// ---- the text viewer ----

TfmViewText::TfmViewText(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("审核信息"));
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("审核信息："), this));
    top->addStretch();
    auto* open = new QPushButton(QStringLiteral("打开"), this);
    top->addWidget(open);
    layout->addLayout(top);
    m_view = new QPlainTextEdit(this);
    m_view->setReadOnly(true);
    // A fixed-pitch font, tabs four spaces wide and no wrapping keep columns in the text aligned.
    QFont font(QStringLiteral("宋体"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    m_view->setFont(font);
    m_view->setTabStopDistance(4 * QFontMetrics(font).horizontalAdvance(QLatin1Char(' ')));
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_view, 1);
    // Errors from choosing or loading a file are shown to the user rather than thrown out of the
    // slot.
    connect(open, &QPushButton::clicked, this, [this] {
        try {
            OpenOther();
        } catch (const std::exception& error) {
            qs::ui::ShowError(error.what());
        }
    });
}

// An empty name or a missing resolved file leaves the view as it was. Otherwise the file's bytes
// are decoded from GBK to UTF-8 before display.
void TfmViewText::LoadFile(const std::string& fileName)
{
    const std::string path = fs::Resolve(fileName);
    if (fileName.empty() || !fs::FileExists(path)) return;
    m_view->setPlainText(Q(enc::GbkToUtf8(lib::LoadFileToStr(path))));
}

void TfmViewText::OpenOther()
{
    // The file dialog starts in the configured audit folder and offers only .TXT files.
    const std::optional<std::string> file = qs::ui::Port().OpenFileName(
        "打开", SystemSetting().AuditFileDir, {{"文本文件（*.TXT）", "*.TXT;*.txt"}});
    if (file) LoadFile(*file);
}

// With an empty or missing file the viewer opens blank, and the user can still load a file with
// "打开".
void ShowTextFile(const std::string& fileName, QWidget* parent)
{
    TfmViewText viewer(parent);
    viewer.LoadFile(fileName);
    viewer.exec();
}

// ---- the about box ----

TFmabout::TFmabout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("关于..."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel(this);
    // If loading the picture throws, the box is built without it.
    try {
        m_hasPicture = lib::LoadStartupPicture(*picture, "cover");
    } catch (const std::exception&) {
        m_hasPicture = false;  // a damaged picture: the box stays plain
    }
    // A click on the picture closes the box, as a click anywhere on it does.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(picture);
    // The label passes mouse presses through, so a click on the version text also reaches
    // mousePressEvent.
    m_version = new QLabel(Q("版本 " + lib::ProgramVersionText()), this);
    m_version->setObjectName(QStringLiteral("VersionLabel"));
    m_version->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_hasPicture) {
        // The picture sets the size; the version sits in its lower right corner.
        setFixedSize(picture->pixmap().size());
        m_version->adjustSize();
        // The label is placed 8 px from the right and 6 px from the bottom. For example, a 400×300
        // picture and an 80×16 label give the position (312, 278).
        m_version->move(width() - m_version->width() - 8, height() - m_version->height() - 6);
    } else {
        // Without a picture the box shows the program's name and version on a framed panel, so that it
        // can be seen and clicked away.
        picture->hide();
        auto* panel = new QFrame(this);
        panel->setFrameShape(QFrame::Box);
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* lines = new QVBoxLayout(panel);
        lines->setContentsMargins(40, 28, 40, 28);
        lines->setSpacing(12);
        auto* title = new QLabel(Q(MainTitle()), panel);
        QFont font = title->font();
        font.setPointSize(font.pointSize() + 6);
        font.setBold(true);
        title->setFont(font);
        title->setAlignment(Qt::AlignCenter);
        lines->addWidget(title);
        // The label is reparented from the dialog into the panel so the panel's layout can centre
        // it under the title.
        m_version->setParent(panel);
        m_version->setAlignment(Qt::AlignCenter);
        lines->addWidget(m_version);
        layout->addWidget(panel);
        // The size follows the layout but is at least 360×160.
        setFixedSize(layout->sizeHint().expandedTo(QSize(360, 160)));
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(2000);
    m_timer->setSingleShot(true);
    // When the timer fires, the box closes the same way a click does.
    connect(m_timer, &QTimer::timeout, this, &QDialog::close);
}

void TFmabout::mousePressEvent(QMouseEvent* event)
{
    // The children are transparent to mouse events, so a left press anywhere on the box arrives
    // here. Other buttons are ignored.
    if (event->button() == Qt::LeftButton) close();
}

void ShowAboutBox(QWidget* parent)
{
    // The box is modal, so ShowAboutBox returns only once the box has been closed.
    TFmabout box(parent);
    box.exec();
}

}  // namespace qs::shell::ui
