#include "shell/ui/AddUnitDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "lib/OptionText.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "shell/AddUnit.h"
#include "shell/RegInfo.h"
#include "shell/ui/RegInfoEditor.h"
#include "winkit/ui/PickEdit.h"

namespace qs::shell::ui {

namespace {

std::string RegisteredCode(const api::TTask& task)
{
    return task.RegInfo ? task.RegInfo->UserId : std::string();
}

// The units under upid as "code name", a summary unit of another code with its own units below it.
void AddUnitsBelow(api::TUserList& list, const std::string& upid, QTreeWidget& tree, QTreeWidgetItem* parent,
                   int depth)
{
    struct TChild {
        std::string code, name, kind;
    };
    std::vector<TChild> children;
    list.ForEachChild(
        upid,
        [&](api::TUserList& l) {
            children.push_back({l.GetUserId(), l.GetUserName(), l.GetBtype()});
        },
        false);
    for (const TChild& child : children) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        item->setText(0, Q(child.code + " " + child.name));
        // A unit list that names a unit below itself would never end.
        if (child.kind == "9" && child.code != upid && depth < 32)
            AddUnitsBelow(list, child.code, tree, item, depth + 1);
    }
}

}  // namespace

TAddUnitForm::TAddUnitForm(api::TTask& task, const std::string& kind, const std::string& options,
                           QWidget* parent)
    : QDialog(parent), m_task(task), m_unit(std::make_unique<TNewUnit>())
{
    m_unit->Kind = kind.empty() ? "0" : kind;
    m_ignoreExisting = lib::ReadOption(options, "ignoreCheckExists", ";|=") == "true";
    const std::string title = lib::ReadOption(options, "title", ";|=");
    setWindowTitle(title.empty() ? QStringLiteral("输入报表户代码") : Q(title));
    AskOrgCode = [](const std::string& input) { return EditOrgCode(input); };

    // The code and its description at the left, OK and Cancel in a column at the right, where the code's
    // drop-down opening under the box never covers them; the dialog as large as what it shows.
    auto* outer = new QHBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* layout = new QVBoxLayout;
    outer->addLayout(layout);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("代码:"), this));
    m_code = new winkit::TIpEdit(this);
    m_fromUnitList = AddUnitFromUnitList(task);
    if (m_fromUnitList)
        m_code->AddField(60, false, winkit::TDropKind::Tree);
    else
        SetupUnitCodeBox(task, *m_code, true);
    m_code->OnDropDown = [this](int segment, QWidget* dropDown) { return DropDown(segment, dropDown); };
    // Enter in the box is OK (once a drop-down has taken its own Enter), Escape is Cancel.
    m_code->OnDialogKey = [this](int key) {
        if (key == Qt::Key_Escape)
            reject();
        else
            TryAccept();
    };
    row->addWidget(m_code);
    m_idc = new QPushButton(QStringLiteral("IDC"), this);
    m_idc->setVisible(!m_fromUnitList && task.UseridIsIdc);
    row->addWidget(m_idc);
    row->addStretch();
    layout->addLayout(row);

    m_descriptionLabel = new QLabel(QStringLiteral("代码说明"), this);
    m_description = new QPlainTextEdit(this);
    m_description->setReadOnly(true);
    const std::string description = m_fromUnitList ? std::string() : CodeFormatDescription(task);
    m_description->setPlainText(Q(description));
    layout->addWidget(m_descriptionLabel);
    layout->addWidget(m_description);
    layout->addStretch();
    // Without a description the box goes and the dialog shrinks.
    m_descriptionLabel->setVisible(!description.empty());
    m_description->setVisible(!description.empty());

    lib::AddOkCancelRow(
        *this, *outer, [this] { TryAccept(); }, Qt::Vertical)
        ->setDefault(true);
    connect(m_idc, &QPushButton::clicked, this, [this] {
        if (AskOrgCode) FillOrgCode(m_task, *m_code, AskOrgCode);
    });
    m_code->setFocus();
}

TAddUnitForm::~TAddUnitForm() = default;

void TAddUnitForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Picking from the unit list starts with the list open.
    if (m_fromUnitList && m_code->Field(1))
        QTimer::singleShot(0, m_code->Field(1), [field = m_code->Field(1)] { field->ShowDropDown(true); });
}

bool TAddUnitForm::DropDown(int segment, QWidget* dropDown)
{
    const std::string number = std::to_string(segment);
    if (("," + m_opened + ",").find("," + number + ",") == std::string::npos)
        m_opened += (m_opened.empty() ? "" : ",") + number;
    auto* tree = qobject_cast<QTreeWidget*>(dropDown);
    if (m_fromUnitList && tree) {
        tree->clear();
        AddUnitsBelow(m_task.GetUserList(), RegisteredCode(m_task), *tree, nullptr, 0);
        tree->expandAll();
        return true;
    }
    if (FillSegmentList(m_task, segment, dropDown)) return true;
    // A segment without a code group offers the base units under the registered unit.
    auto* list = qobject_cast<QListWidget*>(dropDown);
    if (!list) return false;
    list->clear();
    api::TUserList& units = m_task.GetUserList();
    units.ForEachChild(
        RegisteredCode(m_task),
        [list](api::TUserList& l) {
            if (l.GetBtype() != "9") list->addItem(Q(l.GetUserId() + " " + l.GetUserName()));
        },
        false);
    return list->count() > 0;
}

bool TAddUnitForm::TryAccept()
{
    std::vector<std::string> texts;
    for (int i = 1; i <= m_code->Count(); ++i) texts.push_back(m_code->Field(i)->text().toStdString());
    TNewUnit unit = *m_unit;
    if (!CheckNewUnit(m_task, texts, m_fromUnitList, m_ignoreExisting, unit)) return false;
    *m_unit = unit;
    accept();
    return true;
}

std::function<bool(TAddUnitForm&)>& AddUnitRunner()
{
    static std::function<bool(TAddUnitForm&)> runner;
    return runner;
}

bool InputNewUnit(QWidget* owner, api::TTask& task, const std::string& kind, std::string& properties,
                  const std::string& options)
{
    properties.clear();
    TAddUnitForm form(task, kind, options, owner);
    const bool accepted = AddUnitRunner() ? AddUnitRunner()(form) && form.result() == QDialog::Accepted
                                          : form.exec() == QDialog::Accepted;
    if (!accepted) return false;
    properties = NewUnitProperties(form.Unit());
    return true;
}

}  // namespace qs::shell::ui
