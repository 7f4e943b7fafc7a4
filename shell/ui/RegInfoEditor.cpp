/*
 * Builds and runs the registration editor of a task. The unit-code box is split into segments from
 * the task's code-format lines, and each segment's drop-down is filled from its code group when it
 * opens. The dialog loads a TRegEntry and keeps the two kind buttons and the tax choice in step
 * with edits to the code, upper code and name. OK runs the register checks before the entry is
 * kept. While the editor exists it is registered as the open registration form, and its destructor
 * clears that registration. EditTaskRegInfo logs in, shows the editor, and on acceptance stores
 * the entry with this computer's name.
 */
#include "shell/ui/RegInfoEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/SysInfo.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "shell/RegInfo.h"
#include "shell/ui/LoginDialogs.h"
#include "winkit/ui/PickEdit.h"
#include "winkit/ui/Treeview.h"

namespace qs::shell::ui {

namespace {

// Gives nullptr for an empty name or a task without a code dictionary. A lookup that throws also
// gives nullptr, so a broken group leaves its segment without a list instead of failing the
// dialog.
api::TCode* FindGroup(api::TTask& task, const std::string& name)
{
    if (name.empty() || !task.CodeDictionary) return nullptr;
    try {
        return task.CodeDictionary->FindCode(name);
    } catch (const std::exception&) {
        return nullptr;  // an unreadable group offers no list
    }
}

// Returns one group name per format line, in line order, so index i belongs to segment i+1 of the
// box.
std::vector<std::string> SegmentGroups(const api::TTask& task)
{
    std::vector<std::string> groups;
    for (const std::string& line : task.UseridFormat) groups.push_back(ParseCodeSegment(line).Group);
    return groups;
}

}  // namespace

void SetupUnitCodeBox(api::TTask& task, winkit::TIpEdit& box, bool addUnit)
{
    std::vector<std::string> lines = task.UseridFormat;
    // A task without format lines still gets one segment, parsed from an empty line.
    if (lines.empty()) lines.emplace_back();
    for (const std::string& line : lines) {
        TCodeSegment segment = ParseCodeSegment(line);
        // The width text is whatever precedes the first '\x02', trimmed; a line without that
        // separator is taken whole. When adding a unit, a missing or non-numeric width widens the
        // segment to 38.
        const std::string width = lib::Trim(line.substr(0, line.find('\x02')));
        if (addUnit && (width.empty() || width.find_first_not_of("0123456789") != std::string::npos))
            segment.Width = 38;  // a code and the unit's name
        api::TCode* code = FindGroup(task, segment.Group);
        // The unit list is offered only when adding a unit, only when the segment has no group,
        // and only when the format has a single line.
        const bool unitList = addUnit && !code && lines.size() == 1;
        const winkit::TDropKind drop = !code ? (unitList ? winkit::TDropKind::List : winkit::TDropKind::None)
                                       : code->IsHierarchical() ? winkit::TDropKind::Tree
                                                                : winkit::TDropKind::List;
        // A group holding exactly one code fixes the field: it gets that code as its text and no
        // drop-down.
        const bool fixed = code && code->GetCount() == 1;
        winkit::TPickEdit* field = box.AddField(segment.Width, fixed, fixed ? winkit::TDropKind::None : drop);
        // When the box gives no field, the remaining format lines get no segment.
        if (!field) break;
        if (fixed) field->setText(Q(code->GetCode(0)));
    }
    // The lambda keeps a reference to task, so the task must outlive the box. It receives the
    // 1-based segment number.
    box.OnDropDown = [&task](int number, QWidget* dropDown) { return FillSegmentList(task, number, dropDown); };
}

bool FillSegmentList(api::TTask& task, int segment, QWidget* dropDown)
{
    const std::vector<std::string> groups = SegmentGroups(task);
    // A segment of 0 turns into the largest size_t here, which fails the bound check, so the call
    // returns false.
    const std::size_t index = static_cast<std::size_t>(segment - 1);
    api::TCode* code = index < groups.size() ? FindGroup(task, groups[index]) : nullptr;
    if (!code) return false;
    if (auto* tree = qobject_cast<QTreeWidget*>(dropDown)) {
        tree->clear();
        // In a list, each line is the code followed directly by field 1, with no separator: code
        // "01" and name "AB" give "01AB".
        winkit::LoadCodeTreeView(*tree, *code, "", 1, 0, "");
    } else if (auto* list = qobject_cast<QListWidget*>(dropDown)) {
        list->clear();
        for (int i = 0; i < code->GetCount(); ++i)
            list->addItem(Q(code->GetCode(i) + code->GetFieldByIndex(i, 1)));
    }
    return true;
}

std::optional<std::string> FirstSegmentCodeName(api::TTask& task, const winkit::TIpEdit& box)
{
    const std::vector<std::string> groups = SegmentGroups(task);
    // Only the first format group is used, and only the text of the box's first field is looked
    // up.
    api::TCode* code = groups.empty() || box.Count() == 0 ? nullptr : FindGroup(task, groups[0]);
    if (!code) return std::nullopt;
    const int index = code->FindCodeIndex(box.Field(1)->text().toStdString());
    if (index < 0) return std::nullopt;
    return code->GetFieldByIndex(index, 1);
}

void FillOrgCode(api::TTask& task, winkit::TIpEdit& box,
                 const std::function<std::string(const std::string&)>& ask)
{
    // Focus is taken before ask opens its own dialog and is given back at the end.
    QWidget* focused = QApplication::focusWidget();
    winkit::TPickEdit* field = nullptr;
    // Only the focused field counts, and only when it has selected text.
    for (int i = 1; i <= box.Count(); ++i)
        if (box.Field(i) == focused && box.Field(i)->hasSelectedText()) field = box.Field(i);
    if (field) {
        // The selection is cut to 8 characters before ask sees it. A blank answer changes nothing;
        // any other answer replaces the selection.
        const std::string result = ask(field->selectedText().toStdString().substr(0, 8));
        if (lib::Trim(result).empty()) return;
        field->insert(Q(result));
    } else {
        std::string text = box.Text();
        std::string result;
        if (IsSdTask(task)) {
            // For a code "123456ABCDEFGHIXYZ", ask receives "ABCDEFGH" and the box becomes
            // "123456" + answer + "XYZ". A 4-character code sends an empty input, and on a
            // non-blank answer it is padded to "123400" first.
            const std::string input = text.size() > 6 ? text.substr(6, 9) : std::string();
            result = ask(input.substr(0, 8));
            if (lib::Trim(result).empty()) return;
            if (text.size() < 6) text.append(6 - text.size(), '0');
            result = text.substr(0, 6) + result + (text.size() > 15 ? text.substr(15) : std::string());
        } else {
            // Other tasks send the first 8 characters of the whole code, and the answer replaces
            // the entire box text.
            result = ask(text.substr(0, 8));
            if (lib::Trim(result).empty()) return;
        }
        box.SetText(result);
    }
    if (focused) focused->setFocus();
}

TReginfoEditor::TReginfoEditor(api::TTask& task, QWidget* parent)
    : QDialog(parent), m_task(task), m_entry(std::make_unique<TRegEntry>(LoadRegEntry(task)))
{
    setWindowTitle(QStringLiteral("任务注册信息"));
    // Both hooks default to the real dialogs. Code that needs other dialogs may replace them after
    // construction.
    AskAdmin = [](std::string& id, std::string& password) { return EditTaskAdmin(id, password); };
    AskOrgCode = [](const std::string& input) { return EditOrgCode(input); };
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* codeRow = new QHBoxLayout;
    m_code = new winkit::TIpEdit(this);
    m_code->setObjectName(QStringLiteral("UserIdedit"));
    SetupUnitCodeBox(task, *m_code);
    m_idc = new QPushButton(QStringLiteral("IDC"), this);
    // The IDC button is shown only when the task's UseridIsIdc flag is set.
    m_idc->setVisible(task.UseridIsIdc);
    codeRow->addWidget(m_code, 1);
    codeRow->addWidget(m_idc);
    // "--" stands in the field when no upper code is stored; LoadFields does the same.
    m_upId = new QLineEdit(QStringLiteral("--"), this);
    m_upId->setObjectName(QStringLiteral("UpId"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("username"));
    auto* upLabel = new QLabel(QStringLiteral("上级代码："), this);
    form->addRow(Q(CodeCaption(task) + "："), codeRow);
    form->addRow(upLabel, m_upId);
    form->addRow(Q(NameCaption(task) + "："), m_name);
    layout->addLayout(form);
    // The upper-code field and its label are enabled only when the task allows changing the upper
    // code.
    const bool allowUpId = task.AllowUpdateUpid;
    m_upId->setEnabled(allowUpId);
    upLabel->setEnabled(allowUpId);

    auto* kinds = new QGroupBox(QStringLiteral("报表户类别"), this);
    kinds->setObjectName(QStringLiteral("RadioGroup1"));
    auto* kindRow = new QHBoxLayout(kinds);
    const std::vector<std::string> kindItems = KindItems(task);
    // The loop reads entries 0 and 1 of KindItems. kKindSummary and kKindBase index m_kinds, and
    // each toggle reruns KindChanged to show or hide the tax group.
    for (int i = 0; i < 2; ++i) {
        m_kinds[i] = new QRadioButton(Q(kindItems[static_cast<std::size_t>(i)]), kinds);
        kindRow->addWidget(m_kinds[i]);
        connect(m_kinds[i], &QRadioButton::toggled, this, [this] { KindChanged(); });
    }
    kinds->setEnabled(false);  // the kind follows the code and the rules, never a click
    layout->addWidget(kinds);

    m_taxGroup = new QGroupBox(QStringLiteral("税务局类型"), this);
    m_taxGroup->setObjectName(QStringLiteral("GDTYPE_RadioGroup"));
    auto* taxRow = new QHBoxLayout(m_taxGroup);
    const std::vector<std::string> taxItems = TaxChoiceItems();
    // The tax buttons react to clicked, not toggled. NameChanged checks them with setChecked,
    // which does not emit clicked, so the two handlers cannot call each other.
    for (int i = 0; i < 4; ++i) {
        m_tax[i] = new QRadioButton(Q(taxItems[static_cast<std::size_t>(i)]), m_taxGroup);
        taxRow->addWidget(m_tax[i]);
        connect(m_tax[i], &QRadioButton::clicked, this, [this] { NameChanged(); });
    }
    layout->addWidget(m_taxGroup);

    auto* computers = new QFormLayout;
    m_computers = new QLineEdit(this);
    m_computers->setReadOnly(true);
    computers->addRow(QStringLiteral("已注册用户："), m_computers);
    layout->addLayout(computers);
    m_password = new QCheckBox(QStringLiteral("需要口令保护"), this);
    m_password->setObjectName(QStringLiteral("CheckBox1"));
    layout->addWidget(m_password);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("Label5"));
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);

    m_ok = lib::AddOkCancelRow(*this, *layout, [this] { TryAccept(); });
    // The Cancel button is found by its object name. Below it is kept enabled in view-only mode.
    QPushButton* cancel = findChild<QPushButton*>(QStringLiteral("CancelButton"));
    connect(m_idc, &QPushButton::clicked, this, [this] { FillOrgCode(); });
    connect(m_password, &QCheckBox::toggled, this, [this](bool checked) { PasswordToggled(checked); });
    connect(m_name, &QLineEdit::textEdited, this, [this] { NameChanged(); });
    // Editing the upper code reruns CodeChanged, because the kind rules read both the code and the
    // upper code.
    connect(m_upId, &QLineEdit::textEdited, this, [this] { CodeChanged(); });
    m_code->OnChange = [this] { CodeChanged(); };

    // LoadFields runs while m_loading is still true, so CodeChanged and PasswordToggled ignore the
    // signals its setters fire. m_loading is cleared only afterwards.
    LoadFields();
    // Anyone but the task administrator only looks: OK stores the values unchanged.
    m_viewOnly = task.IsLoginRequired() && task.LoginUser.Role != 0;
    if (m_viewOnly) {
        // Every child widget except OK and Cancel is disabled.
        for (QWidget* child : findChildren<QWidget*>())
            if (child != m_ok && child != cancel && !qobject_cast<QLayout*>(child)) child->setEnabled(false);
        m_ok->setEnabled(true);
        cancel->setEnabled(true);
    }
    m_loading = false;
    // The editor is registered as the open form only after its fields hold the loaded values.
    formula::SetOpenRegistrationForm(this);
}

TReginfoEditor::~TReginfoEditor()
{
    // Registration is cleared only while it still points at this editor, so a later registration
    // is left alone.
    if (formula::OpenRegistrationForm() == this) formula::SetOpenRegistrationForm(nullptr);
}

bool TReginfoEditor::IsSummaryUnit() { return m_kinds[kKindSummary]->isChecked(); }
std::string TReginfoEditor::UnitCode() { return m_code->Text(); }
std::string TReginfoEditor::UpperUnitCode() { return m_upId->text().toStdString(); }

void TReginfoEditor::LoadFields()
{
    const TRegEntry& e = *m_entry;
    // An empty stored upper code is shown as "--".
    m_upId->setText(Q(e.UpId.empty() ? "--" : e.UpId));
    m_code->SetText(e.Code);
    m_name->setText(Q(e.Name));
    // Any other stored kind leaves both buttons unchecked, and Entry then reports -1.
    if (e.Kind == kKindSummary || e.Kind == kKindBase) m_kinds[e.Kind]->setChecked(true);
    m_hint->setText(Q(KindHintText(m_task)));
    std::string joined;
    if (m_task.RegInfo)
        for (const std::string& name : m_task.RegInfo->UserList) joined += (joined.empty() ? "" : ",") + name;
    m_computers->setText(Q(joined));
    m_password->setChecked(e.PasswordNeeded);
    // The stored choice is clamped, so -1 checks button 0 and 7 checks button 3.
    m_tax[std::clamp(e.TaxChoice, 0, 3)]->setChecked(true);
    KindChanged();
}

bool TReginfoEditor::TaxVisible() const { return IsSdTask(m_task) && m_kinds[kKindSummary]->isChecked(); }

void TReginfoEditor::KindChanged() { m_taxGroup->setVisible(TaxVisible()); }

void TReginfoEditor::CodeChanged()
{
    // A blank ends a field's code: "01 AB" becomes "01". Each time a field is cut, the name is
    // refilled from the first field's code, whichever field held the blank.
    if (m_loading) return;
    // A blank ends a segment's code: the rest is dropped and the name follows the first segment's code.
    const std::vector<std::string> groups = SegmentGroups(m_task);
    for (int i = 1; i <= m_code->Count(); ++i) {
        winkit::TPickEdit* field = m_code->Field(i);
        const std::string text = field->text().toStdString();
        const std::size_t blank = text.find(' ');
        if (blank == std::string::npos) continue;
        field->setText(Q(text.substr(0, blank)));
        if (const std::optional<std::string> name = FirstSegmentCodeName(m_task, *m_code))
            m_name->setText(Q(*name));
    }
    const TRegEntry entry = Entry();
    // When no kind rule matches, the checked kind stays as it was.
    if (const std::optional<int> kind = KindFromCondition(m_task, entry.Code, entry.UpId))
        m_kinds[*kind]->setChecked(true);
    // OK stays disabled until one kind is checked, except in view-only mode.
    m_ok->setEnabled(m_viewOnly || m_kinds[0]->isChecked() || m_kinds[1]->isChecked());
}

void TReginfoEditor::NameChanged()
{
    // The tax choice is guessed from the name only while the tax group is visible and the code is
    // not "000000".
    if (!TaxVisible() || lib::Trim(m_code->Text()) == "000000") return;
    if (const std::optional<int> choice = TaxChoiceFromName(m_name->text().toStdString()))
        m_tax[*choice]->setChecked(true);
}

void TReginfoEditor::PasswordToggled(bool checked)
{
    if (m_loading) return;
    if (!checked) {
        m_entry->PasswordNeeded = false;
        return;
    }
    std::string id = m_entry->AdminId;
    std::string password;
    // When no hook is set or the dialog is refused, the box is unchecked with its signals blocked,
    // so this handler does not run again for the reversal. The id field starts with the stored
    // administrator id.
    if (!AskAdmin || !AskAdmin(id, password)) {
        const QSignalBlocker block(m_password);
        m_password->setChecked(false);
        return;
    }
    m_entry->PasswordNeeded = true;
    m_entry->AdminId = lib::Trim(id);
    m_entry->AdminPassword = lib::Trim(password);
}

void TReginfoEditor::FillOrgCode()
{
    // Does nothing when AskOrgCode is empty.
    if (AskOrgCode) ui::FillOrgCode(m_task, *m_code, AskOrgCode);
}

TRegEntry TReginfoEditor::Entry() const
{
    // The entry starts as a copy of the stored one, so fields without a control keep their values.
    TRegEntry entry = *m_entry;
    entry.Code = m_code->Text();
    entry.UpId = m_upId->text().toStdString();
    entry.Name = m_name->text().toStdString();
    entry.Kind = m_kinds[kKindBase]->isChecked()      ? kKindBase
                 : m_kinds[kKindSummary]->isChecked() ? kKindSummary
                                                      : -1;
    // If no tax button is checked, the stored TaxChoice is kept.
    for (int i = 0; i < 4; ++i)
        if (m_tax[i]->isChecked()) entry.TaxChoice = i;
    return entry;
}

bool TReginfoEditor::TryAccept()
{
    // View-only mode stores the entry reloaded from the task and ignores the fields.
    TRegEntry entry = m_viewOnly ? LoadRegEntry(m_task) : Entry();
    if (!m_viewOnly) {
        // The kind check runs only after the codes pass, through the && short-circuit.
        const bool passed = CheckRegisterCodes(m_task, entry.Code, entry.UpId, entry.Name) &&
                            CheckRegisterKind(m_task, entry, TaxVisible());
        // The rules may have changed the kind, also when they keep the window open.
        if (entry.Kind == kKindSummary || entry.Kind == kKindBase) m_kinds[entry.Kind]->setChecked(true);
        if (!passed) return false;
    }
    *m_entry = entry;
    accept();
    return true;
}

std::function<bool(TReginfoEditor&)>& RegEditorRunner()
{
    // This is a function-local static and starts empty, which means the editor is shown with exec.
    static std::function<bool(TReginfoEditor&)> runner;
    return runner;
}

bool EditTaskRegInfo(api::TTask& task)
{
    // Login happens before the editor is built, so its view-only test reads the role of the
    // logged-in user.
    LoginToTask(task);
    TReginfoEditor editor(task);
    // With a runner, acceptance needs both a true return from it and an Accepted dialog result.
    const bool accepted = RegEditorRunner() ? RegEditorRunner()(editor) && editor.result() == QDialog::Accepted
                                            : editor.exec() == QDialog::Accepted;
    if (!accepted) return false;
    AcceptRegistration(task, editor.Entry(), lib::GetComputerNameSimple());
    return true;
}

std::string EditOrgCode(const std::string& input)
{
    // The dialog has no parent and lives only for this call.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("自编国标单位代码"));
    auto* layout = new QFormLayout(&dialog);
    auto* code = new QLineEdit(&dialog);
    code->setMaxLength(8);
    auto* result = new QLineEdit(&dialog);
    result->setReadOnly(true);
    layout->addRow(QStringLiteral("自编代码前8位："), code);
    layout->addRow(QStringLiteral("编码结果："), result);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
    auto* cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    ok->setEnabled(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addRow(row);
    // OK is enabled only at exactly 8 characters. The result is then those 8 characters followed
    // by the check character.
    QObject::connect(code, &QLineEdit::textChanged, &dialog, [code, result, ok](const QString& text) {
        const bool complete = text.size() == 8;
        ok->setEnabled(complete);
        if (complete) result->setText(text + QChar::fromLatin1(lib::OrgCodeCheckChar(text.toStdString())));
    });
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // This runs after the connection, so an 8-character input opens with its result filled in and
    // OK already enabled.
    code->setText(Q(input.substr(0, 8)));
    // Cancel gives an empty string, which FillOrgCode treats as no change.
    if (dialog.exec() != QDialog::Accepted) return {};
    return result->text().toStdString();
}

}  // namespace qs::shell::ui
