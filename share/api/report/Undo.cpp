// The undo factory and the cell operation.
#include "share/api/report/Undo.h"

#include <algorithm>
#include <utility>

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/Texts.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/seams/WorkbookSeam.h"

namespace qs::api {

// A null cell pointer still reports "TMainCell", because the dynamic_cast of a null pointer yields
// null; any non-cell object that is not a report is named "TTask".
std::string UndoObjectClassName(const TUndoObject& object)
{
    if (const auto* cell = std::get_if<TMainCell*>(&object))
        return dynamic_cast<const THeadMainCell*>(*cell) ? "THeadMainCell" : "TMainCell";
    return std::holds_alternative<TReport*>(object) ? "TReport" : "TTask";
}

// The match runs both ways as substrings: "Enter" matches a name "Enter data", and "Enter data
// now" matches it too. BeginUndo rejects an empty description before any class is asked, since an
// empty string occurs in every name.
bool DescriptionMatches(const std::string& description, const std::vector<const char*>& names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) {
        const std::string n(name);
        return description.find(n) != std::string::npos || n.find(description) != std::string::npos;
    });
}

// ---------------------------------------------------------------------------------------------------
// Items

TUndoItem::TUndoItem(TundoFactory& factory, std::string description)
    : m_factory(factory), m_description(std::move(description))
{
}

TUndoItem::~TUndoItem() = default;

// Only clears; the cell item overrides this to take fresh copies afterwards, while the property
// item keeps this behaviour and ends up empty.
void TUndoItem::Assign(const TUndoItem& /*source*/) { Clear(); }

// Order matters to the callers: Step calls this before Restore, so the new item holds the live
// state that Restore is about to overwrite.
std::unique_ptr<TUndoItem> TUndoItem::CreateRedoItem() const
{
    std::unique_ptr<TUndoItem> item = MakeEmpty(m_description);
    std::vector<TUndoObject> objects;
    GetObjects(objects);
    // GetObjects yields only the live objects that can still be found, so copies whose cell has
    // gone are not carried into the redo item.
    for (const TUndoObject& object : objects) item->AddObject(object);
    return item;
}

namespace {

// Copies a main cell as an undo copy: the format, the fixed text, the layout and, with values, a data
// cell's adjusted text and value. The destination keeps its own data cell object when both are data
// cells, so that the report's lists of data cells stay valid; whether that happened is returned.
bool CopyCellState(TMainCell& dest, TMainCell& source, bool withValues)
{
    // The destination's data cell is taken out before Assign so that Assign cannot free it; if
    // both sides end up as data cells, the new content goes into the kept object, it is put back,
    // and the one Assign made is freed.
    std::unique_ptr<TDataCell> kept = std::move(dest.DataCell);
    dest.Assign(source);
    const bool sameDataCell = kept && dest.DataCell;
    if (sameDataCell) {
        kept->Assign(*dest.DataCell);
        dest.DataCell = std::move(kept);
    }
    // The layout is copied into a new object so the two cells never share one; without a source
    // layout the destination keeps what Assign left.
    if (source.Layout) dest.Layout = std::make_unique<TLayout>(*source.Layout);
    // Only the grid path passes withValues; header copies and header restores carry the format
    // alone.
    if (withValues && dest.DataCell && source.DataCell) {
        dest.DataCell->AdjustedText = source.DataCell->AdjustedText;
        dest.DataCell->SetValue(source.DataCell->GetValue());
    }
    // True when the cell kept its kind. Example: a live data cell restored from a plain copy has
    // kept set and dest.DataCell null afterwards, so the result is false and Restore re-indexes
    // the report.
    return sameDataCell || (!kept && !dest.DataCell);
}

class TUndoCells final : public TUndoItem {
public:
    using TUndoItem::TUndoItem;

    // Checked by the factory on the description alone, before any item exists.
    static bool Accepts(const std::string& description)
    {
        return DescriptionMatches(description,
                                  {texts::kUndoCellProperties, texts::kUndoChangeData, texts::kUndoEnterData,
                                   texts::kUndoPasteText, texts::kUndoClearSheet});
    }

    const char* ClassName() const override { return "TUndoCells"; }

    bool CanAccept(const TUndoObject& object) const override
    {
        return std::holds_alternative<TMainCell*>(object);
    }

    // Also true for the task of any report a copy belongs to, so Forget on a task clears a history
    // of cell copies from its reports.
    bool RefersTo(const void* object) const override
    {
        for (const TCellItem& item : m_items)
            if (item.Report == object || (item.Report && item.Report->Task == object)) return true;
        return false;
    }

    void AddObject(const TUndoObject& object) override
    {
        if (!CanAccept(object))
            throw Exception(std::string(ClassName()) + texts::kUndoCannotAdd + UndoObjectClassName(object));
        TMainCell* cell = std::get<TMainCell*>(object);
        // A null cell passes CanAccept and is dropped without a copy.
        if (!cell) return;
        TCellItem item;
        item.Report = cell->Cell ? cell->Cell->Report : nullptr;
        // A header copy is found again by its index in the report's HeadCells, matched by pointer;
        // the loop has no break, so the last match wins, and with no match HeadIndex stays -1 and
        // the copy is never restored.
        if (auto* head = dynamic_cast<THeadMainCell*>(cell)) {
            item.Holder = std::make_unique<THeadCell>(nullptr);
            if (item.Report)
                for (std::size_t i = 0; i < item.Report->HeadCells.size(); ++i)
                    if (item.Report->HeadCells[i].second->OwnMainCell.get() == head)
                        item.HeadIndex = static_cast<int>(i);
            CopyCellState(*item.Holder->MainCell(), *cell, false);  // the format only
        } else {
            // A private cell at the same grid position, outside any report.
            item.Holder = std::make_unique<TCell>(nullptr);
            // A grid copy is found again by row and column alone, so Restore writes into whatever
            // cell occupies that position then.
            if (cell->Cell) {
                item.Holder->Row = cell->Cell->Row;
                item.Holder->Col = cell->Cell->Col;
            }
            item.Holder->Flags = cfTopEdge | cfLeftEdge;
            CopyCellState(*item.Holder->MainCell(), *cell, true);
        }
        m_items.push_back(std::move(item));
    }

    // Copies are taken from the live objects of source, not from its stored copies.
    void Assign(const TUndoItem& source) override
    {
        TUndoItem::Assign(source);
        std::vector<TUndoObject> objects;
        source.GetObjects(objects);
        for (const TUndoObject& object : objects) AddObject(object);
    }

    void Clear() override { m_items.clear(); }

    void GetObjects(std::vector<TUndoObject>& list) const override
    {
        for (const TCellItem& item : m_items)
            if (TMainCell* live = FindLive(item)) list.emplace_back(live);
    }

    // Copies whose live cell cannot be found are skipped silently; FindLive returning a cell
    // guarantees item.Report is not null below.
    void Restore() override
    {
        for (TCellItem& item : m_items) {
            TMainCell* live = FindLive(item);
            if (!live) continue;
            const bool isHead = item.HeadIndex >= 0;
            // A cell that changed its kind changes the report's lists of cells.
            if (!CopyCellState(*live, *item.Holder->MainCell(), !isHead)) item.Report->IndexCells();
            // The display text is rebuilt from the restored value and adjusted text.
            if (live->DataCell) live->DataCell->RefreshDisplayText();
            // The sheet is repainted once per restored cell; with no task book or no open sheet
            // for the report only the data changes.
            if (ITaskBook* book = TaskBook())
                if (IRpSheet* sheet = book->FindSheet(*item.Report, false)) {
                    sheet->InvalidateCell(*live);
                    sheet->Repaint(item.Report->IsPlanar());
                }
        }
    }

protected:
    std::unique_ptr<TUndoItem> MakeEmpty(const std::string& description) const override
    {
        return std::make_unique<TUndoCells>(Factory(), description);
    }

private:
    struct TCellItem {
        std::unique_ptr<TCell> Holder;  // owns the copy as its main cell
        TReport* Report = nullptr;
        // Stays -1 for grid copies; FindLive tells the two kinds apart by the holder's type, not
        // by this index.
        int HeadIndex = -1;  // a header cell's place in the report's list
    };

    // Returns null when the report is unknown, the header index is outside HeadCells or no grid
    // cell is at the stored position.
    static TMainCell* FindLive(const TCellItem& item)
    {
        if (!item.Holder || !item.Report) return nullptr;
        TReport& report = *item.Report;
        if (dynamic_cast<THeadCell*>(item.Holder.get())) {
            if (item.HeadIndex < 0 || item.HeadIndex >= static_cast<int>(report.HeadCells.size()))
                return nullptr;
            return report.HeadCells[static_cast<std::size_t>(item.HeadIndex)].second->MainCell();
        }
        TCell* cell = report.GetCell(item.Holder->Row, item.Holder->Col);
        return cell ? cell->MainCell() : nullptr;
    }

    std::vector<TCellItem> m_items;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The factory

TundoFactory::TundoFactory()
{
    // The cell class is registered first, so a description that both classes accept opens a cell
    // operation.
    RegisterItemClass(
        {"TUndoCells", &TUndoCells::Accepts, [](TundoFactory& factory, const std::string& description) {
             return std::unique_ptr<TUndoItem>(std::make_unique<TUndoCells>(factory, description));
         }});
    RegisterItemClass(UndoPropertysClass());
}

TundoFactory::~TundoFactory() = default;

void TundoFactory::RegisterItemClass(TUndoItemClass itemClass)
{
    m_itemClasses.push_back(std::move(itemClass));
}

// An operation still open is freed before the new one is made, and it is never committed.
void TundoFactory::BeginUndo(const std::string& description)
{
    if (description.empty()) throw Exception(texts::kUndoNoDescription);
    const auto found = std::find_if(m_itemClasses.begin(), m_itemClasses.end(),
                                    [&](const TUndoItemClass& c) { return c.Accepts(description); });
    if (found == m_itemClasses.end()) throw Exception(texts::kUndoUnknownOperation + description);
    m_current.reset();
    m_current = found->Create(*this, description);
    m_description = description;
}

void TundoFactory::UndoAddObject(const TUndoObject& object)
{
    if (m_current) m_current->AddObject(object);
}

void TundoFactory::Push(std::vector<std::unique_ptr<TUndoItem>>& stack, std::unique_ptr<TUndoItem> item)
{
    // Keeps at most kMaxItems: with 20 items, pushing a 21st erases the oldest first, leaving 20.
    if (static_cast<int>(stack.size()) >= kMaxItems) stack.erase(stack.begin());
    stack.push_back(std::move(item));
}

// Committing with no open operation changes nothing; the actions are updated in every case.
void TundoFactory::EndUndo(bool commit)
{
    if (commit) {
        if (m_current) {
            Push(m_undoStack, std::move(m_current));
            // m_current is emptied by the move, so IsOpen is false afterwards.
            m_redoStack.clear();  // a new change ends what could be redone
            m_description.clear();
        }
    } else {
        m_current.reset();
        m_description.clear();
    }
    ActionsChanged();
}

void TundoFactory::Undo() { Step(m_undoStack, m_redoStack); }

void TundoFactory::Redo() { Step(m_redoStack, m_undoStack); }

// An empty stack is a no-op and the actions are not updated.
void TundoFactory::Step(std::vector<std::unique_ptr<TUndoItem>>& from,
                        std::vector<std::unique_ptr<TUndoItem>>& to)
{
    if (from.empty()) return;
    std::unique_ptr<TUndoItem> item = std::move(from.back());
    from.pop_back();
    Push(to, item->CreateRedoItem());
    item->Restore();
    ActionsChanged();
}

void TundoFactory::Clear()
{
    m_undoStack.clear();
    m_redoStack.clear();
    m_current.reset();
    m_description.clear();
}

void TundoFactory::Forget(const void* object)
{
    if (m_task == object) m_task = nullptr;
    const auto refers = [object](const std::vector<std::unique_ptr<TUndoItem>>& stack) {
        for (const auto& item : stack)
            if (item->RefersTo(object)) return true;
        return false;
    };
    // The whole history is cleared, not just the items that refer to the object, because the
    // stacks are restored in order.
    if ((m_current && m_current->RefersTo(object)) || refers(m_undoStack) || refers(m_redoStack)) {
        Clear();
        ActionsChanged();
    }
}

void TundoFactory::SetTask(TTask* task)
{
    m_task = task;
    Clear();
}

void TundoFactory::ActionsChanged() const { Seam<IShellSeam>().UpdateUndoActions(); }

// Creates the factory if the App has none yet, unlike ForgetUndoObject and UndoAddObject, which
// only look it up.
TundoFactory& GetUndoFactory() { return App::Instance().GetOrCreate<TundoFactory>(); }

void ForgetUndoObject(const void* object) noexcept
{
    if (!App::Exists()) return;
    if (TundoFactory* factory = App::Instance().Find<TundoFactory>()) {
        try {
            factory->Forget(object);
        } catch (const std::exception&) {
            // the main window's action update failed; the history is cleared all the same
        }
    }
}

void BeginUndo(const std::string& description) { GetUndoFactory().BeginUndo(description); }

void UndoAddObject(const TUndoObject& object)
{
    if (!App::Exists()) return;
    if (TundoFactory* factory = App::Instance().Find<TundoFactory>()) factory->UndoAddObject(object);
}

void EndUndo(bool commit) { GetUndoFactory().EndUndo(commit); }

TUndoGroup::~TUndoGroup()
{
    // Commit sets m_done before EndUndo(true), so if committing raises, leaving the scope does not
    // discard it a second time.
    if (m_done) return;
    try {
        EndUndo(false);
    } catch (...) {
        // Leaving a scope must not raise; the operation is dropped either way.
    }
}

void TUndoGroup::Commit()
{
    m_done = true;
    EndUndo(true);
}

}  // namespace qs::api
