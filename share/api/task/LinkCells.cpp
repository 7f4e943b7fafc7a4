// Fixed cells that show the rows of a variable-length report in their place, and their paging.
#include "platform/base/Seam.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/CellArrays.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace {

// The report named by the cell's link, searched in the task of the report holding the cell;
// nullptr when the cell has no grid cell, report, task or link.
TReport* LinkedReportOf(TMainCell& cell)
{
    TReport* owner = cell.GetCell() ? cell.GetCell()->Report : nullptr;
    if (!owner || !owner->Task || !cell.Link) return nullptr;
    return owner->Task->FindReport(cell.Link->LinkedReport);
}

// Selects a tag for the work and the one selected before when it goes, on every path.
class TTagGuard {
public:
    // When the named tag is not found the selection stays as it was, yet the destructor still
    // selects the saved tag.
    TTagGuard(xbase::TableIndex* index, const char* name) : m_index(index)
    {
        if (!m_index) return;
        m_saved = m_index->Selected();
        if (xbase::IndexTag* tag = m_index->FindTag(name)) m_index->Select(tag);
    }
    ~TTagGuard()
    {
        // The saved tag is whatever Selected returned, which may be nullptr.
        if (m_index) m_index->Select(m_saved);
    }
    TTagGuard(const TTagGuard&) = delete;
    TTagGuard& operator=(const TTagGuard&) = delete;

private:
    xbase::TableIndex* m_index;
    xbase::IndexTag* m_saved = nullptr;
};

}  // namespace

bool IsLinkCell(TMainCell& cell) { return cell.IsFixCell() && cell.Link && cell.Link->IsValid(); }

void RefreshLinkCells(TReport& report)
{
    for (const auto& line : report.Cells) {
        for (const auto& c : line) {
            if (!c || !c->IsMaincell()) continue;
            TMainCell& cell = *c->MainCell();
            if (!IsLinkCell(cell)) continue;
            TReport* linked = LinkedReportOf(cell);
            TRpDataset* data = linked ? linked->CurrentTable : nullptr;
            // A link whose report has no open table, or whose sheet cannot be found or opened,
            // keeps its stored record.
            if (!data || !data->Active()) continue;
            ITaskBook* book = TaskBook();
            IRpSheet* sheet = book ? book->FindSheet(*linked, true) : nullptr;
            if (!sheet) continue;
            sheet->RefreshData(0);
            data->GoTop();
            // The mark holds the record number the link area starts at.
            cell.Link->RefreshMark = data->Eof() ? -9 : data->RecNo();
        }
    }
}

bool PageLinkCell(TMainCell& cell, int direction)
{
    TReport* linked = LinkedReportOf(cell);
    TRpDataset* data = linked ? linked->CurrentTable : nullptr;
    if (!data || !data->Active()) return false;
    TlinkInfor& link = *cell.Link;
    // Paging walks the table in the auxiliary tag's order when the link sorts by key, else in the
    // main tag's; the guard restores the earlier tag on every return.
    TTagGuard tag(data->Index(), link.NeedsSortByKey() ? kAuxIndexTag : kMainIndexTag);
    const int stored = link.RefreshMark;
    // A record that cannot be reached, or that is deleted, counts as gone.
    if (!data->GotoRecNo(stored) || data->Table()->Deleted()) {
        // The stored record has gone: start again at the first one.
        data->GoTop();
        if (!data->Eof()) link.RefreshMark = data->RecNo();
        // True only when the first record differs from the stored one; an empty table leaves the
        // mark and gives false.
        return link.RefreshMark != stored;
    }
    TReport& owner = *cell.GetCell()->Report;
    // The page is the number of linked rows the cell's rectangle prints; the table is positioned
    // on the stored record again before skipping.
    const int page = Seam<IWorkbookSeam>().GetLinkPrintRows(owner, link, cell.GetRect());
    data->GotoRecNo(stored);
    if (page <= 0) return false;
    switch (direction) {
    case 0: data->Skip(-1); break;
    case 2: data->Skip(-page); break;
    case 1:
        // One forward: with page 10 from the 1st row it skips to the 11th, and only when all 10
        // skips succeed does it step back 9 to the 2nd, so the new start still has a full page
        // after it.
        if (data->Skip(page) < page) return false;
        data->Skip(1 - page);
        break;
    case 3:
        // A page forward: when at least page of the 2*page-1 skips succeed it steps back page-1;
        // with page 10 and enough rows the 1st row becomes the 11th.
        if (data->Skip(2 * page - 1) < page) return false;
        data->Skip(1 - page);
        break;
    default: data->Skip(0); break;
    }
    // A move before the first record stays on it.
    link.RefreshMark = static_cast<std::int32_t>(data->Table()->RecNo());
    // The mark is read from the table after the skips; the result says whether it moved.
    return link.RefreshMark != stored;
}

}  // namespace qs::api
