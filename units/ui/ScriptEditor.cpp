/*
 * Edits a script that pairs the reports of a destination task with reports of a source task, and
 * the cells of each pair, in a dialog with three stacked pages at indexes 0, 1 and 2: reports,
 * cells and hand-edited script text. The report page lists source reports and, under each
 * destination report, one line per paired source report. Clicking such a line either removes that
 * source or opens the cell page for it. The cell page clones the pair when it opens and restores
 * that clone on "取消". "完成" saves the whole script to the file given at construction and accepts
 * the dialog.
 */
#include "units/ui/ScriptEditor.h"

#include "units/scripts/Texts.h"
#include "units/ui/ListDrops.h"

#include "lib/FileUtils.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/WaitCursor.h"
#include "share/api/folder/TaskLoading.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qs::units::ui {

namespace texts = scripts::texts;

namespace {

QString RQ(const std::string& s) { return QString::fromStdString(s); }

// kNameRole holds the internal report name on source rows, destination rows and their source
// lines; kSourceRole holds the source report name on source lines only.
constexpr int kNameRole = Qt::UserRole;
constexpr int kSourceRole = Qt::UserRole + 1;
// Used both as the destination tree's indentation and as the pixel width, measured from the left
// edge of a source line's visual rectangle, in which a click means "remove this source".
constexpr int kDeleteZone = 30;

// kind is the index picked in the list's context menu (0 详细名称, 1 简称, 2 代号).
std::string DisplayName(const api::TReport& report, int kind)
{
    std::string text;
    api::GetReportDisplayName(report, kind, false, text);
    return text;
}

// Replaces every "%S" in the UTF-8 format with the caption. For example, "Reports of %S:" with
// caption "T1" gives "Reports of T1:".
QString FormatCaption(const char* format, const std::string& caption)
{
    QString text = QString::fromUtf8(format);
    return text.replace(QStringLiteral("%S"), RQ(caption));
}

// The editor's text uses "\n"; the script's lines end with CR LF, and the section ends with a line end.
std::string SectionFromEditor(const QString& text)
{
    // Every CR is dropped and a CR is put before every LF. "a\nb" and "a\r\nb" both become
    // "a\r\nb", and the closing step makes that "a\r\nb\r\n". Empty text stays empty.
    std::string s = text.toStdString();
    std::string out;
    for (char c : s) {
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    return out;
}

// Drops every CR, so a section in "a\r\nb\r\n" form shows as "a\nb\n" and SectionFromEditor turns
// it back into the same bytes.
QString SectionToEditor(const std::string& section)
{
    std::string out;
    for (char c : section)
        if (c != '\r') out += c;
    return RQ(out);
}

// Created without a parent; the widget the layout ends up installed on takes ownership.
QPushButton* Button(const char* text, QBoxLayout* layout)
{
    auto* b = new QPushButton(QString::fromUtf8(text));
    layout->addWidget(b);
    return b;
}

// Rows are added in the order of m_srcItems or m_dstItems, so a top-level row index doubles as an
// index into that vector; Selected and the cell click handler rely on this.
QTreeWidget* CellList(int columns)
{
    auto* t = new QTreeWidget;
    t->setColumnCount(columns);
    t->setHeaderHidden(true);
    t->setRootIsDecorated(false);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->header()->setSectionResizeMode(QHeaderView::Stretch);
    return t;
}

// A menu of actions each calling pick with its index.
template <class F>
QMenu* PickMenu(QWidget* owner, std::initializer_list<const char*> items, F pick)
{
    auto* menu = new QMenu(owner);
    int i = 0;
    for (const char* text : items) {
        // The index is captured by value, so each action reports its own position in items. The
        // menu is parented to owner and freed with it.
        const int index = i++;
        QObject::connect(menu->addAction(QString::fromUtf8(text)), &QAction::triggered, owner,
                         [pick, index] { pick(index); });
    }
    return menu;
}

// Clicks on the destination report list: a source line is told apart by where on it the mouse went down.
class TSourceLineClicks : public QObject {
public:
    // Parented to the list and so deleted with it. The filter sits on the viewport because that
    // widget receives the tree's mouse events.
    TSourceLineClicks(QTreeWidget* list, TfrmDefineScript* editor)
        : QObject(list), m_list(list), m_editor(editor)
    {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only releases are looked at; presses still reach the tree, so the clicked line is
        // selected before this runs.
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        QTreeWidgetItem* item = m_list->itemAt(pos);
        // Destination report rows (no parent) and empty space pass through untouched; only source
        // lines are handled here.
        if (!item || !item->parent()) return false;
        const QRect rect = m_list->visualItemRect(item);
        // A release left of the rectangle's edge, or less than kDeleteZone pixels past it, counts
        // as the delete zone.
        m_editor->ClickSourceLine(item, pos.x() - rect.left() < kDeleteZone);
        // The release is consumed, so the tree itself does not process it.
        return true;
    }

private:
    QTreeWidget* m_list;
    TfrmDefineScript* m_editor;
};

}  // namespace

// An exception whose message is empty is swallowed silently; any other std::exception is shown.
// Code after a Guarded call still runs either way.
template <class F>
void TfrmDefineScript::Guarded(F&& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        if (e.what()[0]) qs::ui::ShowError(e.what());
    }
}

TfrmDefineScript::TfrmDefineScript(api::TTask& source, api::TTask& dest, std::string fileName, QWidget* parent)
    : QDialog(parent), m_source(source), m_dest(dest), m_fileName(std::move(fileName))
{
    setWindowTitle(QString::fromUtf8(texts::kEditorCaption));
    // m_script needs both tasks before it loads a file or pairs anything automatically.
    m_script.SetTasks(&m_source, &m_dest);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget;
    layout->addWidget(m_pages);

    // Report page.
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->addWidget(new QLabel(QStringLiteral("请定义报表对应关系")));
        l->addWidget(new QLabel(QStringLiteral("目的任务中的报表将从源任务中对应的报表复制数据")));
        auto* lists = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        left->addWidget(new QLabel(FormatCaption(texts::kSourceReports, m_source.Caption)));
        m_srcReports = new QListWidget;
        left->addWidget(m_srcReports);
        auto* middle = new QVBoxLayout;
        m_addCouple = Button(">", middle);
        m_removeCouple = Button("<", middle);
        auto* autoButton = Button("自动", middle);
        m_clearCouples = Button("清空", middle);
        auto* right = new QVBoxLayout;
        right->addWidget(new QLabel(FormatCaption(texts::kDestReports, m_dest.Caption)));
        m_dstReports = new QTreeWidget;
        m_dstReports->setColumnCount(2);
        m_dstReports->setHeaderHidden(true);
        m_dstReports->setIndentation(kDeleteZone);
        m_dstReports->header()->setStretchLastSection(false);
        m_dstReports->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        m_dstReports->setMouseTracking(true);
        right->addWidget(m_dstReports);
        auto* legend = new QHBoxLayout;
        legend->addWidget(new QLabel(QStringLiteral("源报表")));
        legend->addWidget(new QLabel(QStringLiteral("目的报表")));
        right->addLayout(legend);
        lists->addLayout(left);
        lists->addLayout(middle);
        lists->addLayout(right);
        l->addLayout(lists);
        auto* buttons = new QHBoxLayout;
        auto* allCells = Button("所有指标自动对应", buttons);
        m_editScript = Button("脚本编辑", buttons);
        m_finish = Button("完成", buttons);
        l->addLayout(buttons);
        m_pages->addWidget(page);

        // The chosen entry's index 0..2 is the pairing mode. The lists are redrawn even when
        // pairing threw, so pairs made before the error show.
        m_autoReports = PickMenu(this, {"按报表代号自动对应", "按报表简称自动对应", "按报表详细名称自动对应"},
                                 [this](int mode) {
                                     Guarded([&] { m_script.AutoPairReports(mode); });
                                     FillReportLists();
                                 });
        autoButton->setMenu(m_autoReports);
        // Pairs cells for all report pairs at once. The wait cursor lasts through the pairing and
        // the redraw.
        m_allCells =
            PickMenu(this, {"按变量表元序号自动对应", "按变量表元名称自动对应", "按变量表元字段名自动对应"},
                     [this](int mode) {
                         qs::ui::TWaitCursor busy;
                         Guarded([&] { m_script.AutoPairCells(mode); });
                         FillReportLists();
                     });
        allCells->setMenu(m_allCells);
        // Each report list gets its own name-kind menu, with the current kind checked; a choice
        // redraws both lists.
        for (bool sourceList : {true, false}) {
            QWidget* list = sourceList ? static_cast<QWidget*>(m_srcReports) : m_dstReports;
            list->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(list, &QWidget::customContextMenuRequested, this,
                    [this, list, sourceList](const QPoint& at) {
                        QMenu menu;
                        const int current = sourceList ? m_srcNameKind : m_dstNameKind;
                        int i = 0;
                        for (const char* text : {"详细名称", "简称", "代号"}) {
                            QAction* a = menu.addAction(QString::fromUtf8(text));
                            a->setCheckable(true);
                            a->setChecked(i == current);
                            a->setData(i++);
                        }
                        if (QAction* chosen = menu.exec(list->mapToGlobal(at)))
                            SetNameKind(sourceList, chosen->data().toInt());
                    });
        }
        connect(m_addCouple, &QPushButton::clicked, this, [this] { AddCouple(); });
        // Dragging from the source list to the destination tree ends in the same AddCouple as the
        // ">" button.
        PairByDragging(*m_srcReports, *m_dstReports, [this] { AddCouple(); });
        // Works with a source line selected too, because those lines carry their destination
        // report's name under kNameRole; the whole pair is removed.
        connect(m_removeCouple, &QPushButton::clicked, this, [this] {
            const std::string destName = SelectedDestReport();
            if (destName.empty()) return;
            m_script.RemoveCouple(destName);
            FillReportLists();
        });
        connect(m_clearCouples, &QPushButton::clicked, this, [this] {
            if (!qs::ui::Confirm(texts::kConfirmClear)) return;
            m_script.Clear();
            FillReportLists();
        });
        connect(m_editScript, &QPushButton::clicked, this, [this] { Guarded([&] { StartHandEditing(); }); });
        connect(m_finish, &QPushButton::clicked, this, [this] { Guarded([&] { Finish(); }); });
        new TSourceLineClicks(m_dstReports, this);
    }

    // Cell page.
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->addWidget(new QLabel(QStringLiteral("请定义表元对应关系")));
        l->addWidget(new QLabel(QStringLiteral("目的报表表元将从源报表中对应的表元复制数据")));
        auto* lists = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        m_srcCellsCaption = new QLabel;
        left->addWidget(m_srcCellsCaption);
        m_srcCells = CellList(2);
        left->addWidget(m_srcCells);
        auto* middle = new QVBoxLayout;
        m_map = Button(">", middle);
        m_unmap = Button("<", middle);
        auto* autoButton = Button("自动", middle);
        m_clearCells = Button("清空", middle);
        auto* right = new QVBoxLayout;
        m_dstCellsCaption = new QLabel;
        right->addWidget(m_dstCellsCaption);
        m_dstCells = CellList(2);
        right->addWidget(m_dstCells);
        auto* legend = new QHBoxLayout;
        legend->addWidget(new QLabel(QStringLiteral("源表元")));
        legend->addWidget(new QLabel(QStringLiteral("目的表元")));
        right->addLayout(legend);
        lists->addLayout(left);
        lists->addLayout(middle);
        lists->addLayout(right);
        l->addLayout(lists);
        auto* formulaRow = new QHBoxLayout;
        formulaRow->addWidget(new QLabel(QStringLiteral("公　式:")));
        m_formula = new QLineEdit;
        formulaRow->addWidget(m_formula);
        m_setFormula = Button(">", formulaRow);
        l->addLayout(formulaRow);
        auto* buttons = new QHBoxLayout;
        m_exportCells = Button("导出", buttons);
        m_hints = new QCheckBox(QStringLiteral("提示"));
        buttons->addWidget(m_hints);
        m_cellOk = Button("确定", buttons);
        m_cellCancel = Button("取消", buttons);
        l->addLayout(buttons);
        m_pages->addWidget(page);

        // Pairs cells only within the open pair. With no pair the refill just leaves both lists
        // empty.
        m_autoCells =
            PickMenu(this, {"按变量表元编号自动对应", "按变量表元名称自动对应", "按变量表元字段名自动对应"},
                     [this](int mode) {
                         if (scripts::TReportCouple* couple = CurrentCouple())
                             Guarded([&] { couple->AutoPairCells(mode); });
                         FillCellLists();
                     });
        autoButton->setMenu(m_autoCells);
        for (bool sourceList : {true, false}) {
            QTreeWidget* list = sourceList ? m_srcCells : m_dstCells;
            list->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(list, &QWidget::customContextMenuRequested, this,
                    [this, list, sourceList](const QPoint& at) {
                        QMenu menu;
                        const int current = sourceList ? m_srcOrder : m_dstOrder;
                        const std::pair<const char*, int> kinds[] = {
                            {"按先行后列顺序排列", scripts::kOrderRowsFirst},
                            {"按先列后行顺序排列", scripts::kOrderColumnsFirst},
                            {"按引用次数排列", scripts::kOrderByUses}};
                        for (const auto& [text, kind] : kinds) {
                            // The destination list is never ordered by uses; FillCellLists also
                            // maps that order to rows-first for it.
                            if (kind == scripts::kOrderByUses && !sourceList) continue;
                            QAction* a = menu.addAction(QString::fromUtf8(text));
                            a->setCheckable(true);
                            a->setChecked(kind == current);
                            a->setData(kind);
                        }
                        if (QAction* chosen = menu.exec(list->mapToGlobal(at)))
                            SetCellOrder(sourceList, chosen->data().toInt());
                    });
        }
        connect(m_map, &QPushButton::clicked, this, [this] { Map(); });
        PairByDragging(*m_srcCells, *m_dstCells, [this] { Map(); });
        connect(m_unmap, &QPushButton::clicked, this, [this] {
            scripts::TReportCouple* couple = CurrentCouple();
            if (!couple) return;
            // Each selected destination cell loses its mapping, whichever source it came from.
            for (const auto& item : Selected(*m_dstCells, m_dstItems)) couple->UnmapDest(item.Field);
            FillCellLists();
        });
        connect(m_clearCells, &QPushButton::clicked, this, [this] {
            scripts::TReportCouple* couple = CurrentCouple();
            scripts::TReportSource* current = couple ? couple->FindSource(m_curSrc) : nullptr;
            // Clears only the open source's cells. The confirmation is asked only when that source
            // still exists.
            if (!current || !qs::ui::Confirm(texts::kConfirmClear)) return;
            current->ClearCells();
            FillCellLists();
        });
        // The row index is also the index into m_dstItems. A formula mapping loads its formula
        // into the edit box; other mappings leave the box as it was.
        connect(m_dstCells, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
            const int row = m_dstCells->indexOfTopLevelItem(item);
            scripts::TReportCouple* couple = CurrentCouple();
            if (!couple || row < 0) return;
            const scripts::TCellCouple* cell =
                couple->FindCellCouple(m_dstItems[static_cast<std::size_t>(row)].Field);
            if (cell && cell->IsFormula()) m_formula->setText(RQ(cell->Formula()));
        });
        connect(m_setFormula, &QPushButton::clicked, this, [this] { SetFormula(); });
        connect(m_exportCells, &QPushButton::clicked, this, [this] { Guarded([&] { ExportCells(); }); });
        connect(m_hints, &QCheckBox::toggled, this, [this] { FillCellLists(); });
        // ShowReportPage is inside the guarded call, so a Validate failure shows its error and the
        // user stays on the cell page.
        connect(m_cellOk, &QPushButton::clicked, this, [this] {
            Guarded([&] {
                scripts::TReportCouple* couple = CurrentCouple();
                if (scripts::TReportSource* current = couple ? couple->FindSource(m_curSrc) : nullptr)
                    current->Validate();
                ShowReportPage();
            });
        });
        connect(m_cellCancel, &QPushButton::clicked, this, [this] {
            // Puts back the clone taken in OpenCellPage, undoing every change made since the cell
            // page opened.
            if (m_coupleBackup) m_script.RestoreCouple(m_curDest, *m_coupleBackup);
            m_coupleBackup.reset();
            ShowReportPage();
        });
    }

    // Script page.
    {
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->addWidget(new QLabel(QStringLiteral("手工编辑对应脚本")));
        l->addWidget(new QLabel(QStringLiteral("目的任务中的报表将从源任务中对应的报表复制数据")));
        m_text = new QPlainTextEdit;
        m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
        l->addWidget(m_text);
        auto* buttons = new QHBoxLayout;
        m_import = Button("导入", buttons);
        m_export = Button("导出", buttons);
        auto* paste = Button("粘贴", buttons);
        auto* copy = Button("复制", buttons);
        m_textOk = Button("确定", buttons);
        m_textCancel = Button("取消", buttons);
        l->addLayout(buttons);
        m_pages->addWidget(page);
        const std::vector<qs::ui::FileFilter> filter{{"任务对应关系脚本", "*.script"}};
        // Loads a GBK file into the editor only; m_script is unchanged until "确定".
        connect(m_import, &QPushButton::clicked, this, [this, filter] {
            Guarded([&] {
                if (auto f = qs::ui::Port().OpenFileName("", "", filter))
                    m_text->setPlainText(RQ(enc::GbkToUtf8(lib::LoadFileToStr(*f))));
            });
        });
        connect(m_export, &QPushButton::clicked, this, [this, filter] {
            Guarded([&] {
                // Writes the editor's text with CR LF line ends in GBK, not the whole script.
                if (auto f = qs::ui::Port().SaveFileName("", "", "", filter))
                    lib::WriteFileAtomic(*f, enc::Utf8ToGbk(SectionFromEditor(m_text->toPlainText())));
            });
        });
        connect(paste, &QPushButton::clicked, m_text, &QPlainTextEdit::paste);
        connect(copy, &QPushButton::clicked, m_text, &QPlainTextEdit::copy);
        // On failure the error is shown and the script page stays open, since the page switch
        // follows the load inside ApplyHandEditing.
        connect(m_textOk, &QPushButton::clicked, this, [this] { Guarded([&] { ApplyHandEditing(); }); });
        connect(m_textCancel, &QPushButton::clicked, this, [this] { ShowReportPage(); });
    }

    // Rejects the whole dialog. It is hidden while the cell or script page is shown, so those
    // pages are left only by their own buttons.
    m_cancel = new QPushButton(QStringLiteral("取消"));
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A file that fails to load leaves an empty script rather than a partly loaded one, and the
    // error is shown.
    if (fs::FileExists(m_fileName)) {
        try {
            m_script.LoadFromFile(m_fileName);
        } catch (const std::exception& e) {
            m_script.Clear();
            qs::ui::ShowError(e.what());
        }
    }
    FillReportLists();
}

TfrmDefineScript::~TfrmDefineScript() = default;

int TfrmDefineScript::Page() const { return m_pages->currentIndex(); }

void TfrmDefineScript::SetNameKind(bool sourceList, int kind)
{
    (sourceList ? m_srcNameKind : m_dstNameKind) = kind;
    FillReportLists();
}

void TfrmDefineScript::SetCellOrder(bool sourceList, int order)
{
    (sourceList ? m_srcOrder : m_dstOrder) = order;
    FillCellLists();
}

// Rebuilds both report lists and keeps each current selection by internal name. Reports without an
// Object are skipped. When a source line was selected, selection returns to its destination report
// row, because keepDest is that report's name.
void TfrmDefineScript::FillReportLists()
{
    const std::string keep = m_srcReports->currentItem()
                                 ? m_srcReports->currentItem()->data(kNameRole).toString().toStdString()
                                 : std::string();
    m_srcReports->clear();
    for (const api::TReportItem& r : m_source.Reports) {
        if (!r.Object) continue;
        auto* item = new QListWidgetItem(RQ(DisplayName(*r.Object, m_srcNameKind)), m_srcReports);
        item->setData(kNameRole, RQ(r.Object->Name));
        if (r.Object->Name == keep) m_srcReports->setCurrentItem(item);
    }
    const std::string keepDest = SelectedDestReport();
    m_dstReports->clear();
    QFont bold = m_dstReports->font();
    bold.setBold(true);
    const QIcon arrow = style()->standardIcon(QStyle::SP_ArrowRight);
    const QIcon mark = style()->standardIcon(QStyle::SP_DialogApplyButton);
    for (const api::TReportItem& r : m_dest.Reports) {
        if (!r.Object) continue;
        auto* item = new QTreeWidgetItem(m_dstReports, {RQ(DisplayName(*r.Object, m_dstNameKind))});
        item->setData(0, kNameRole, RQ(r.Object->Name));
        item->setFont(0, bold);
        // One blue line per source of the pair. It shows the raw source name when the source task
        // has no such report, and a tick when HasEnoughCells holds.
        if (const scripts::TReportCouple* couple = m_script.FindCouple(r.Object->Name)) {
            for (const auto& source : couple->Sources) {
                api::TReport* src = m_source.FindReport(source->SrcReport);
                auto* line = new QTreeWidgetItem(
                    item, {RQ(src ? DisplayName(*src, m_srcNameKind) : source->SrcReport)});
                line->setData(0, kNameRole, RQ(r.Object->Name));
                line->setData(0, kSourceRole, RQ(source->SrcReport));
                line->setForeground(0, Qt::blue);
                line->setIcon(0, arrow);
                if (source->HasEnoughCells()) line->setIcon(1, mark);
            }
        }
        item->setExpanded(true);
        if (r.Object->Name == keepDest) m_dstReports->setCurrentItem(item);
    }
}

// Empty when nothing is selected. For a source line it gives the destination report above it.
std::string TfrmDefineScript::SelectedDestReport() const
{
    QTreeWidgetItem* item = m_dstReports->currentItem();
    return item ? item->data(0, kNameRole).toString().toStdString() : std::string();
}

// Does nothing unless a report is selected on each side and both names resolve in their tasks. A
// pairing error is shown and the lists still redraw.
void TfrmDefineScript::AddCouple()
{
    QListWidgetItem* src = m_srcReports->currentItem();
    const std::string destName = SelectedDestReport();
    if (!src || destName.empty()) return;
    const std::string srcName = src->data(kNameRole).toString().toStdString();
    api::TReport* s = m_source.FindReport(srcName);
    api::TReport* d = m_dest.FindReport(destName);
    if (!s || !d) return;
    Guarded([&] {
        m_script.AddCouple(srcName, destName, scripts::GetReportTypeText(*d), scripts::GetReportTypeText(*s));
    });
    FillReportLists();
}

// In the delete zone, after confirmation, the source is removed. A pair left with no source is
// removed too, so no empty pair stays in the script.
void TfrmDefineScript::ClickSourceLine(QTreeWidgetItem* item, bool deleteZone)
{
    if (!item || !item->parent()) return;
    const std::string dest = item->data(0, kNameRole).toString().toStdString();
    const std::string src = item->data(0, kSourceRole).toString().toStdString();
    scripts::TReportCouple* couple = m_script.FindCouple(dest);
    if (!couple) return;
    if (deleteZone) {
        if (!qs::ui::Confirm(texts::kConfirmRemoveSource)) return;
        couple->RemoveSource(src);
        if (couple->Sources.empty()) m_script.RemoveCouple(dest);
        FillReportLists();
        return;
    }
    OpenCellPage(dest, src);
}

// Returns quietly when either report is gone. The pair's clone is kept in m_coupleBackup for the
// cell page's "取消".
void TfrmDefineScript::OpenCellPage(const std::string& destReport, const std::string& srcReport)
{
    api::TReport* dest = m_dest.FindReport(destReport);
    api::TReport* src = m_source.FindReport(srcReport);
    if (!dest || !src) return;
    m_curDest = destReport;
    m_curSrc = srcReport;
    m_coupleBackup = m_script.CloneCouple(destReport);
    std::string name;
    api::GetReportDisplayName(*src, 0, true, name);
    m_srcCellsCaption->setText(RQ(name + " 表元:"));
    api::GetReportDisplayName(*dest, 0, true, name);
    m_dstCellsCaption->setText(RQ(name + " 表元:"));
    m_formula->clear();
    FillCellLists();
    m_pages->setCurrentIndex(pgDefineCell);
    m_cancel->hide();
}

// Redraws the report lists so changes made on the cell or script page show, including new tick
// marks.
void TfrmDefineScript::ShowReportPage()
{
    m_pages->setCurrentIndex(pgDefineReport);
    m_cancel->show();
    FillReportLists();
}

scripts::TReportCouple* TfrmDefineScript::CurrentCouple() const { return m_script.FindCouple(m_curDest); }

api::TReport* TfrmDefineScript::CurrentSourceReport() const { return m_source.FindReport(m_curSrc); }

// Both lists are cleared first, so a missing report or pair leaves them empty. The source order
// may rank by uses, which needs the script. A tooltip is set only with "提示" ticked and text wider
// than the room. For example, a 420-pixel viewport gives srcRoom 400: a 450-pixel source text gets
// a tooltip, and so does a 250-pixel destination text, whose limit is 200 and is measured with the
// source list's font.
void TfrmDefineScript::FillCellLists()
{
    api::TReport* src = CurrentSourceReport();
    api::TReport* dest = m_dest.FindReport(m_curDest);
    scripts::TReportCouple* couple = CurrentCouple();
    m_srcCells->clear();
    m_dstCells->clear();
    if (!src || !dest || !couple) return;
    m_srcItems = scripts::ListScriptCells(*src, m_srcOrder, &m_script);
    m_dstItems = scripts::ListScriptCells(
        *dest, m_dstOrder == scripts::kOrderByUses ? scripts::kOrderRowsFirst : m_dstOrder);
    const QFontMetrics metrics(m_srcCells->font());
    const int srcRoom = m_srcCells->viewport()->width() - 20;
    for (const auto& item : m_srcItems) {
        const int uses = m_script.CountFieldUses(m_curSrc, item.Field);
        auto* row =
            new QTreeWidgetItem(m_srcCells, {RQ(item.Text), uses > 0 ? QString::number(uses) : QString()});
        if (m_hints->isChecked() && metrics.horizontalAdvance(RQ(item.Text)) > srcRoom)
            row->setToolTip(0, RQ(item.Text));
    }
    const QIcon arrow = style()->standardIcon(QStyle::SP_ArrowLeft);
    for (const auto& item : m_dstItems) {
        const std::string mapping = scripts::DescribeMapping(*couple, item.Field, m_curSrc);
        auto* row = new QTreeWidgetItem(m_dstCells, {RQ(item.Text), RQ(mapping)});
        if (!mapping.empty()) row->setIcon(1, arrow);
        if (m_hints->isChecked() && metrics.horizontalAdvance(RQ(item.Text)) > srcRoom / 2)
            row->setToolTip(0, RQ(item.Text));
    }
}

// Row indexes are sorted, so items come back in list order rather than selection order. Indexes
// outside items are left out of the result, while rows receives every collected index as sorted.
std::vector<scripts::TScriptCellItem> TfrmDefineScript::Selected(
    const QTreeWidget& list, const std::vector<scripts::TScriptCellItem>& items, std::vector<int>* rows) const
{
    std::vector<int> at;
    for (QTreeWidgetItem* item : list.selectedItems()) at.push_back(list.indexOfTopLevelItem(item));
    std::sort(at.begin(), at.end());
    std::vector<scripts::TScriptCellItem> chosen;
    for (int i : at)
        if (i >= 0 && i < static_cast<int>(items.size()))
            chosen.push_back(items[static_cast<std::size_t>(i)]);
    if (rows) *rows = at;
    return chosen;
}

// Maps only when both sides have a selection. Destination rows go over as indexes into m_dstItems.
void TfrmDefineScript::Map()
{
    scripts::TReportCouple* couple = CurrentCouple();
    if (!couple) return;
    std::vector<int> destRows;
    const auto sources = Selected(*m_srcCells, m_srcItems);
    Selected(*m_dstCells, m_dstItems, &destRows);
    if (!sources.empty() && !destRows.empty())
        Guarded([&] { scripts::MapSelectedCells(*couple, m_curSrc, sources, m_dstItems, destRows); });
    FillCellLists();
}

// Nothing happens without a pair, a source report, a formula or a selected destination cell. One
// destination cell gets the formula with its field and type; several go to FormulaForCells
// together.
void TfrmDefineScript::SetFormula()
{
    scripts::TReportCouple* couple = CurrentCouple();
    api::TReport* src = CurrentSourceReport();
    const std::string formula = m_formula->text().toStdString();
    const auto dests = Selected(*m_dstCells, m_dstItems);
    if (!couple || !src || formula.empty() || dests.empty()) return;
    Guarded([&] {
        if (dests.size() == 1)
            scripts::SetCellFormula(*couple, *src, formula, dests.front().Field, dests.front().Type);
        else
            scripts::FormulaForCells(*couple, *src, formula, dests);
    });
    FillCellLists();
}

// Exports the mapping in the destination list's current order for the open source, as a GBK text
// file.
void TfrmDefineScript::ExportCells()
{
    scripts::TReportCouple* couple = CurrentCouple();
    if (!couple) return;
    if (auto f = qs::ui::Port().SaveFileName("", "", "", {{"文本", "*.txt"}}))
        lib::WriteFileAtomic(*f, enc::Utf8ToGbk(scripts::ExportCellMapping(*couple, m_dstItems, m_curSrc)));
}

// The full script text is kept in m_textBackup; only its report section is shown, with CR removed.
void TfrmDefineScript::StartHandEditing()
{
    m_textBackup = scripts::ScriptText(m_script);
    m_text->setPlainText(SectionToEditor(scripts::ReportSectionOf(m_textBackup)));
    m_pages->setCurrentIndex(pgEditScript);
    m_cancel->hide();
}

// LoadWithReportSection returns the new full text, which becomes the backup. If it throws,
// m_textBackup stays as it was and the page does not switch.
void TfrmDefineScript::ApplyHandEditing()
{
    const std::string section = SectionFromEditor(m_text->toPlainText());
    m_textBackup = scripts::LoadWithReportSection(m_script, m_textBackup, section);
    ShowReportPage();
}

// An incomplete script shows an error and the dialog stays open. The folder part of the path is
// created first. For example, "out/sub/x.script" has its last slash at 7, so "out/sub" is created.
// A name with no slash, or one only at 0 such as "/x.script", creates nothing. A save error
// reaches the caller's Guarded, so accept is skipped.
void TfrmDefineScript::Finish()
{
    if (!m_script.IsComplete()) {
        qs::ui::ShowError(texts::kScriptNotComplete);
        return;
    }
    const std::string file = fs::ToSlashes(m_fileName);
    const std::size_t slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0) fs::CreateFolders(file.substr(0, slash));
    m_script.SaveToFile(m_fileName);
    accept();
}

// Modal. It returns true only after "完成" saved the script; "取消" or closing gives false.
bool EditUpdateScript(api::TTask& source, api::TTask& dest, const std::string& fileName, QWidget* parent)
{
    TfrmDefineScript editor(source, dest, fileName, parent);
    return editor.exec() == QDialog::Accepted;
}

}  // namespace qs::units::ui
