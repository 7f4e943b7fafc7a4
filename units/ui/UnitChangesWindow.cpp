/*
 * Shows, for the open task, the units gained and lost in the current period against the unit list
 * or another period, and lets the user put missing units back or remove added ones. Tfrmcompare
 * builds the controls and keeps the chosen comparison and display. TUnitChanges does the comparing
 * and editing, and TUnitChangesModel shows its rows in the grid. The rows mean nothing until a
 * refresh runs, so the hint label reappears whenever a choice changes after a refresh.
 * ShowUnitChanges checks the task and then runs the window modally.
 */
#include "units/ui/UnitChangesWindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <fstream>

#include "lib/FileUtils.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "units/Texts.h"
#include "winkit/Dialogs.h"

namespace qs::units::ui {

using qs::Q;
using qs::S;

// The result rows in the order of code and kind; read-only.
class TUnitChangesModel : public QAbstractTableModel {
public:
    // Keeps only a reference to the changes, so the grid shows whatever the window's TUnitChanges
    // holds at the moment; the titles fix the column count.
    TUnitChangesModel(const TUnitChanges& changes, std::vector<std::string> titles, QObject* parent)
        : QAbstractTableModel(parent), m_changes(changes), m_titles(std::move(titles))
    {
    }
    // Only signals a reset, so attached views reread the row count and the cells after the changes
    // object was refreshed.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_changes.Rows().size());
    }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_titles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const TUnitChangeRow& row = m_changes.Rows()[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
        case 0: return Q(row.UserId);
        case 1: return Q(row.UserName);
        case 2: return Q(UnitKindText(row.Btype));
        case 3: return Q(row.Upid);
        case 4: return Q(row.UpName);
        // Column 5, and any column beyond it, shows the added-or-missing text.
        default: return Q(ChangeText(row.Added));
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Vertical headers get no text; the section indexes the titles directly.
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
        return Q(m_titles[static_cast<std::size_t>(section)]);
    }

private:
    const TUnitChanges& m_changes;
    std::vector<std::string> m_titles;
};

Tfrmcompare::Tfrmcompare(api::TTask& task, const std::string& menuPath, QWidget* parent)
    : QDialog(parent), m_task(task), m_changes(task)
{
    setWindowTitle(Q(std::string(texts::kCurrentPeriodCaption) + task.BbqToCaption(task.CurrentBbq)));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(Q("比较对象："), this));
    m_compare = new QComboBox(this);
    m_compare->addItem(Q(texts::kCompareWithList));
    // Items after the first follow OtherPeriods in order, and ChooseCompare relies on this when it
    // maps item i to period i-1.
    for (const std::string& bbq : m_changes.OtherPeriods())
        m_compare->addItem(Q(std::string(texts::kComparePeriodPrefix) + task.BbqToCaption(bbq)));
    top->addWidget(m_compare);
    top->addWidget(new QLabel(Q("显示方式："), this));
    m_displayBox = new QComboBox(this);
    for (const char* item : {texts::kDisplayAll, texts::kDisplayAdded, texts::kDisplayMissing})
        m_displayBox->addItem(Q(item));
    top->addWidget(m_displayBox);
    layout->addLayout(top);

    const std::string codeTitle = task.Option ? task.Option->UserIdTitle : "单位代码";
    const std::string nameTitle = task.Option ? task.Option->UserNameTitle : "单位名称";
    m_model = new TUnitChangesModel(m_changes,
                                    {codeTitle, nameTitle, "类型", "上级代码", "上级单位名称", "增减"}, this);
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grid, 1);
    m_hint = new QLabel(Q(texts::kPressRefresh), this);
    layout->addWidget(m_hint);
    m_progress = new QProgressBar(this);
    layout->addWidget(m_progress);
    m_count = new QLabel(this);
    layout->addWidget(m_count);
    m_note = new QLabel(Q(std::string(texts::kMenuPathBefore) + menuPath + texts::kMenuPathAfter), this);
    m_note->setVisible(!menuPath.empty());
    layout->addWidget(m_note);

    auto* buttons = new QHBoxLayout;
    // The helper returns the button, so Save and Print can be kept and stay disabled until a
    // result has rows.
    auto button = [&](const char* text, auto slot) {
        auto* b = new QPushButton(Q(text), this);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button("刷新", [this] { RefreshResult(); });
    m_save = button("另存为文本", [this] { SaveAsText(); });
    m_print = button("打印文本", [this] { PrintText(); });
    button("将减少户插入到本期", [this] { InsertMissing(); });
    button("删除本期增加户", [this] { DeleteAdded(); });
    button("关闭", [this] {
        // Setting m_stop first makes a refresh that is still running abort at its next progress
        // call. It also keeps RefreshResult from showing an error box.
        m_stop = true;
        reject();
    });
    m_save->setEnabled(false);
    m_print->setEnabled(false);
    layout->addLayout(buttons);

    // Connected before the first selection, so a change to item 1 goes through ChooseCompare. When
    // item 0 stays current no signal fires, which is why ChooseCompare is also called directly
    // below.
    connect(m_compare, &QComboBox::currentIndexChanged, this, [this](int index) { ChooseCompare(index); });
    connect(m_displayBox, &QComboBox::currentIndexChanged, this, [this](int index) { ChooseDisplay(index); });
    // Starts on the unit list when there is one or when no other period exists; otherwise starts
    // on the first other period.
    m_compare->setCurrentIndex(m_changes.HasUnitList() || m_changes.OtherPeriods().empty() ? 0 : 1);
    ChooseCompare(m_compare->currentIndex());
    resize(760, 480);
}

Tfrmcompare::~Tfrmcompare() = default;

void Tfrmcompare::ChooseCompare(int index)
{
    const auto& periods = m_changes.OtherPeriods();
    // Item 0, -1 (cleared) or anything past the list gives the empty period, which means the unit
    // list. Example: with periods {A, B}, index 2 gives B.
    m_comparePeriod = index > 0 && static_cast<std::size_t>(index) <= periods.size()
                          ? periods[static_cast<std::size_t>(index - 1)]
                          : std::string();
    m_hint->setVisible(true);
}

void Tfrmcompare::ChooseDisplay(int index)
{
    m_display = index == 1   ? TChangeDisplay::AddedOnly
                : index == 2 ? TChangeDisplay::MissingOnly
                             : TChangeDisplay::All;
    m_hint->setVisible(true);
}

bool Tfrmcompare::RefreshResult()
{
    if (m_comparePeriod.empty() && !m_changes.HasUnitList()) {
        // Clearing the selection to -1 also runs ChooseCompare, which leaves the period empty.
        m_compare->setCurrentIndex(-1);
        winkit::ShowErrorBox(texts::kNoUnitListToCompare);
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A range of 0..0 turns the bar into a busy indicator, since the length of the walk is
    // unknown.
    m_progress->setRange(0, 0);
    int walked = 0;
    try {
        // The callback runs as the comparison advances. Every 256th call lets the event loop run,
        // so the window repaints and Close can be pressed; Close sets m_stop, and the next call
        // then throws EAbort.
        m_changes.Refresh(m_comparePeriod, m_display, [this, &walked] {
            if (m_stop) throw EAbort();
            if (++walked % 256 == 0) QCoreApplication::processEvents();
        });
    } catch (const std::exception& e) {
        // On failure the rows are shown as they stand, the message is skipped when the user closed
        // the window, and the window closes.
        QApplication::restoreOverrideCursor();
        ResultChanged();
        if (!m_stop) winkit::ShowExceptionBox(e);
        reject();
        return false;
    }
    QApplication::restoreOverrideCursor();
    m_progress->setRange(0, 1);
    m_progress->setValue(1);
    ResultChanged();
    m_hint->setVisible(false);
    return true;
}

void Tfrmcompare::ResultChanged()
{
    m_model->Reset();
    m_count->setText(Q(m_changes.CountText()));
    const bool any = !m_changes.Rows().empty();
    m_save->setEnabled(any);
    m_print->setEnabled(any);
}

// Copies the rows under each fully selected grid row; the copies stay usable after the changes
// object is refreshed.
std::vector<TUnitChangeRow> Tfrmcompare::SelectedRows() const
{
    std::vector<TUnitChangeRow> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows.push_back(m_changes.Rows()[static_cast<std::size_t>(index.row())]);
    return rows;
}

void Tfrmcompare::InsertMissing()
{
    // Refreshes the rows with the current period and display, without a progress callback, before
    // the selection is read and acted on.
    m_changes.Refresh(m_comparePeriod, m_display);
    const std::vector<TUnitChangeRow> selected = SelectedRows();
    // A negative count stops here, without telling the owner or refreshing the grid.
    if (m_changes.InsertMissing(selected) < 0) return;
    if (UnitsChanged) UnitsChanged();
    RefreshResult();
}

void Tfrmcompare::DeleteAdded()
{
    const std::vector<TUnitChangeRow> selected = SelectedRows();
    if (m_changes.DeleteAdded(selected) < 0) return;
    if (UnitsChanged) UnitsChanged();
    RefreshResult();
}

namespace {

void WriteGbkFile(const std::string& file, const std::string& text)
{
    // Converts the UTF-8 text to GBK and writes it in binary mode, so no newline translation
    // happens and earlier content is replaced; a failed open or write throws.
    std::ofstream out(fs::Resolve(file), std::ios::binary | std::ios::trunc);
    out << enc::Utf8ToGbk(text);
    if (!out) throw Exception("can not write " + file);
}

}  // namespace

void Tfrmcompare::SaveAsText()
{
    const auto file = qs::ui::Port().SaveFileName("另存为文本", "", "", {{"文本文件(*.txt)", "*.txt"}});
    if (!file) return;
    std::string name = *file;
    // Adds .txt when the name part has no dot. The search starts at the last slash or backslash,
    // so a dot in a folder name is ignored. Example: C:\out.v\list becomes C:\out.v\list.txt,
    // while report.csv stays as it is.
    if (name.find('.', name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\")) ==
        std::string::npos)
        name += ".txt";
    if (fs::FileExists(name) &&
        !winkit::ConfirmBox(std::string(texts::kFileExistsBefore) + name + texts::kFileExistsAfter))
        return;
    WriteGbkFile(name, m_changes.ResultText());
    if (winkit::ConfirmBox(texts::kViewExported + name))
        QDesktopServices::openUrl(QUrl::fromLocalFile(Q(fs::Resolve(name))));
}

void Tfrmcompare::PrintText()
{
    // Writes to a fresh temporary file and hands it to the desktop's default application for text
    // files.
    const std::string file = lib::NewTempFileName(".txt");
    WriteGbkFile(file, m_changes.ResultText());
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(fs::Resolve(file))));
}

void ShowUnitChanges(api::TTask& task, const std::string& menuPath, const std::function<void()>& unitsChanged)
{
    if (task.RegInfo && task.RegInfo->RegisterType == 1) return;
    // Another period exists only when BbqList holds more than one entry, so a single entry with no
    // unit list file is refused.
    if (!fs::FileExists(task.GetUserListFileName()) && task.BbqList.size() <= 1) {
        winkit::ShowErrorBox(texts::kNoUnitListNoPeriod);
        return;
    }
    // Parented to the active window. UnitsChanged is set before exec, so inserts and deletes made
    // during the modal loop reach the caller.
    Tfrmcompare window(task, menuPath, QApplication::activeWindow());
    window.UnitsChanged = unitsChanged;
    window.exec();
}

}  // namespace qs::units::ui
