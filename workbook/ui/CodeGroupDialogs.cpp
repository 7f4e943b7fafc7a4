/*
 * Three code-group dialogs, each run modally by a free function that writes back only on accept.
 * TSettingForm asks for a group name and a structure text of digits and dashes, parsed into level
 * lengths. Tsysycodeform lists a folder's group files as checked items and shows the current
 * file's contents. It returns the checked paths. TFormEditCodeCaption edits kCaptionCount caption
 * lines and the level names, which are stored together in one extra line after them.
 */
#include "workbook/ui/CodeGroupDialogs.h"

#include "lib/RtlText.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "winkit/Dialogs.h"
#include "workbook/rules/CodeGroups.h"
#include "workbook/rules/PropTexts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace qs::workbook {

namespace {
}  // namespace

// ---- the structure dialog ----

TSettingForm::TSettingForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Q(kSettingCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("代码组名称："), this));
    NameEdit = new QLineEdit(this);
    layout->addWidget(NameEdit);
    layout->addWidget(new QLabel(QStringLiteral("设置代码结构："), this));
    StructEdit = new QLineEdit(this);
    // The validator lets only digits and '-' into the structure text.
    StructEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), StructEdit));
    layout->addWidget(StructEdit);
    layout->addWidget(new QLabel(Q(kSettingHint), this));
    // OK stays disabled until UpdateOk sees both fields non-blank after a user edit.
    OkButton = lib::AddOkCancelRow(*this, *layout, [this] { Accept(); });
    OkButton->setEnabled(false);
    connect(NameEdit, &QLineEdit::textEdited, this, [this] { UpdateOk(); });
    connect(StructEdit, &QLineEdit::textEdited, this, [this] { UpdateOk(); });
    // Return in the name field moves the focus on instead of accepting.
    connect(NameEdit, &QLineEdit::returnPressed, this, [this] { StructEdit->setFocus(); });
    NameEdit->installEventFilter(this);
    NameEdit->setFocus();
}

bool TSettingForm::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are filtered: a single ASCII character refused by IsGroupNameCharAllowed is
    // swallowed, while other text passes.
    if (watched == NameEdit && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1 && text[0].unicode() < 128 &&
            !IsGroupNameCharAllowed(static_cast<char>(text[0].unicode())))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSettingForm::SetValues(const std::string& name, const std::vector<int>& lengths)
{
    NameEdit->setText(Q(name));
    StructEdit->setText(Q(StructureText(lengths)));
}

void TSettingForm::UpdateOk()
{
    OkButton->setEnabled(!NameEdit->text().trimmed().isEmpty() && !StructEdit->text().trimmed().isEmpty());
}

void TSettingForm::Accept()
{
    const TStructureEntry entry = ParseStructureText(S(StructEdit->text()));
    Lengths = entry.Lengths;
    // A parse error is only shown as a warning; the dialog still closes accepted with the lengths
    // the parse returned.
    if (!entry.Error.empty()) qs::ui::ShowMessage(entry.ErrorCaption, entry.Error, qs::ui::Icon::Warning);
    accept();
}

bool EditCodeStructure(QWidget* parent, std::string& name, std::vector<int>& lengths)
{
    TSettingForm form(parent);
    // An empty name opens blank fields; the name returned is trimmed.
    if (!name.empty()) form.SetValues(name, lengths);
    if (form.exec() != QDialog::Accepted) return false;
    name = lib::Trim(S(form.NameEdit->text()));
    lengths = form.Lengths;
    return true;
}

// ---- code-file selection ----

Tsysycodeform::Tsysycodeform(const std::string& folder, const std::string& caption, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Q(caption.empty() ? std::string(kSysCodeCaption) : caption));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    List = new QListWidget(this);
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    row->addWidget(List);
    row->addWidget(Memo, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("全选"), this);
    auto* none = new QPushButton(QStringLiteral("全不选"), this);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton* b : {all, none, ok, cancel}) buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(all, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Accept()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_files = ListGroupFiles(folder);
    for (const std::string& file : m_files) {
        // Each item shows the file name without folder or extension. Its row index matches
        // m_files.
        auto* item = new QListWidgetItem(Q(std::filesystem::path(file).stem().string()), List);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    connect(List, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
    // Set after the connect so that the first file's contents appear at once.
    if (!m_files.empty()) List->setCurrentRow(0);
}

void Tsysycodeform::ShowSelected()
{
    const int row = List->currentRow();
    // m_shown stops the same file from being reloaded when the current row is reported again.
    if (row < 0 || row == m_shown) return;
    m_shown = row;
    std::vector<std::string> lines = lib::LoadTextLines(m_files[static_cast<std::size_t>(row)]);
    if (!lines.empty()) {
        std::vector<int> lengths;
        // The first line holds the structure; it is shown as the label plus the structure text
        // rebuilt from the parsed lengths.
        ParseStructureLine(lines.front(), lengths);
        lines.front() = kStructureLabel + StructureText(lengths);
    }
    QStringList text;
    for (const std::string& line : lines) text << Q(line);
    Memo->setPlainText(text.join(QLatin1Char('\n')));
}

void Tsysycodeform::CheckAll(bool checked)
{
    for (int i = 0; i < List->count(); ++i)
        List->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

bool Tsysycodeform::Accept()
{
    // Chosen follows list order. With nothing checked the error is shown and the dialog stays
    // open.
    Chosen.clear();
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->checkState() == Qt::Checked)
            Chosen.push_back(m_files[static_cast<std::size_t>(i)]);
    if (Chosen.empty()) {
        winkit::ShowErrorBox(kChooseOneCode);
        return false;
    }
    return true;
}

bool SelectCodeFiles(QWidget* parent, const std::string& folder, std::vector<std::string>& files,
                     const std::string& caption)
{
    Tsysycodeform form(folder, caption, parent);
    if (form.exec() != QDialog::Accepted) return false;
    // The chosen paths are appended to files, not put in their place.
    files.insert(files.end(), form.Chosen.begin(), form.Chosen.end());
    return true;
}

// ---- the caption dialog ----

TFormEditCodeCaption::TFormEditCodeCaption(const std::vector<std::string>& lines, QWidget* parent)
    : QDialog(parent), Lines(lines)
{
    // The extra last line holds the level names. Shorter input is padded with empty lines and
    // longer input cut.
    Lines.resize(kCaptionCount + 1);
    setWindowTitle(Q(kEditTitleCaption));
    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget(this);
    layout->addWidget(pages);
    CaptionGrid = new QTableWidget(kCaptionCount, 1, this);
    CaptionGrid->setHorizontalHeaderLabels({QStringLiteral("文字标题")});
    const std::vector<std::string> defaults = DefaultCodeCaptions();
    QStringList rowLabels;
    for (int i = 0; i < kCaptionCount; ++i) {
        rowLabels << Q(defaults[static_cast<std::size_t>(i)] + "：");
        CaptionGrid->setItem(i, 0, new QTableWidgetItem(Q(Lines[static_cast<std::size_t>(i)])));
    }
    CaptionGrid->setVerticalHeaderLabels(rowLabels);
    CaptionGrid->setCornerButtonEnabled(false);
    pages->addTab(CaptionGrid, QStringLiteral("辅文字串名称"));
    LevelGrid = new QTableWidget(kMaxCodeLevels, 1, this);
    LevelGrid->setHorizontalHeaderLabels({QStringLiteral("名称")});
    const std::vector<std::string> names = LevelNamesOf(Lines[kCaptionCount]);
    QStringList levelLabels;
    for (int i = 0; i < kMaxCodeLevels; ++i) {
        levelLabels << QStringLiteral("第%1级").arg(i + 1);
        LevelGrid->setItem(i, 0, new QTableWidgetItem(Q(names[static_cast<std::size_t>(i)])));
    }
    LevelGrid->setVerticalHeaderLabels(levelLabels);
    pages->addTab(LevelGrid, QStringLiteral("级次名称"));
    lib::AddOkCancelRow(*this, *layout, [this] {
        if (Accept()) accept();
    });
}

// Every caption must be non-blank after trimming; the first blank one gets a message naming its
// default caption and the focus. Level names may be empty. Captions are kept untrimmed.
bool TFormEditCodeCaption::Accept()
{
    const std::vector<std::string> defaults = DefaultCodeCaptions();
    std::vector<std::string> captions;
    for (int i = 0; i < kCaptionCount; ++i) {
        const QTableWidgetItem* item = CaptionGrid->item(i, 0);
        const std::string text = item ? S(item->text()) : std::string();
        if (lib::Trim(text).empty()) {
            winkit::ShowInfoBox(FillFmt(kNotEmptyFmt, {defaults[static_cast<std::size_t>(i)]}));
            CaptionGrid->setCurrentCell(i, 0);
            return false;
        }
        captions.push_back(text);
    }
    std::vector<std::string> names;
    for (int i = 0; i < kMaxCodeLevels; ++i) {
        const QTableWidgetItem* item = LevelGrid->item(i, 0);
        names.push_back(item ? S(item->text()) : std::string());
    }
    // The level names are merged into the old last line, which is read before Lines is replaced.
    const std::string props = SetLevelNames(Lines[kCaptionCount], names);
    Lines = captions;
    Lines.push_back(props);
    return true;
}

bool EditCodeCaptions(QWidget* parent, std::vector<std::string>& lines)
{
    TFormEditCodeCaption form(lines, parent);
    if (form.exec() != QDialog::Accepted) return false;
    // On accept the caller's lines are replaced whole, kCaptionCount captions followed by the
    // level-name line.
    lines = form.Lines;
    return true;
}

}  // namespace qs::workbook
