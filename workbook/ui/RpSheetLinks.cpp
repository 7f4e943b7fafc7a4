// Link cells: fixed cells that show the rows of a variable-length report. The sheet keeps which record
// each one shows first; the arrow and page keys move it while the link cell is selected, and refreshing a
// view report starts every link at its table's first row again.
#include "workbook/ui/RpSheet.h"

#include "share/api/report/Cell.h"
#include "share/api/task/Task.h"
#include "workbook/rules/PrintLayout.h"
#include "workbook/ui/ReportPrinting.h"
#include "workbook/ui/TaskBook.h"

#include <algorithm>
#include <vector>

namespace qs::workbook {

namespace {

api::TlinkInfor* ValidLink(api::TMainCell* mainCell)
{
    return mainCell && mainCell->Link && mainCell->Link->IsValid() ? mainCell->Link.get() : nullptr;
}

}  // namespace

api::TReport* TRpSheet::LinkedReportOf(api::TlinkInfor& link) const
{
    if (!m_report || !m_report->Task) return nullptr;
    api::TReport* linked = m_report->Task->FindReport(link.LinkedReport);
    return linked == m_report ? nullptr : linked;
}

bool TRpSheet::MoveLinkRecord(api::TMainCell& mainCell, int delta)
{
    api::TlinkInfor* link = ValidLink(&mainCell);
    api::TReport* linked = link ? LinkedReportOf(*link) : nullptr;
    if (!linked) return false;
    auto rows = OpenReportRecords(*linked, link->NeedsSortByKey());
    std::vector<int> recNos;
    if (rows)
        for (rows->First(); !rows->Eof(); rows->Skip(1)) recNos.push_back(rows->RecNo());
    const int before = link->RecordPos;
    if (recNos.empty()) {
        link->RecordPos = api::TlinkInfor::kNoLinkRecord;
    } else {
        // A position not among the rows (the first row, or a row since deleted) counts as the first.
        const auto at = std::find(recNos.begin(), recNos.end(), link->RecordPos);
        const int index = at == recNos.end() ? 0 : static_cast<int>(at - recNos.begin());
        link->RecordPos =
            recNos[static_cast<std::size_t>(std::clamp(index + delta, 0, static_cast<int>(recNos.size()) - 1))];
    }
    if (link->RecordPos == before) return false;
    InvalidateCell(mainCell);
    return true;
}

int TRpSheet::LinkPageRows(api::TMainCell& mainCell)
{
    api::TlinkInfor* link = ValidLink(&mainCell);
    return link && m_report ? std::max(1, LinkedRowsPerPage(*m_report, *link, mainCell.GetRect())) : 1;
}

void TRpSheet::RereadLinks()
{
    if (!m_report) return;
    for (int r = 0; r < m_report->RowCount; ++r)
        for (int c = 0; c < m_report->ColCount; ++c) {
            api::TMainCell* cell = m_report->AreaMainCellAt(r, c);
            api::TlinkInfor* link = ValidLink(cell);
            api::TReport* linked = link ? LinkedReportOf(*link) : nullptr;
            if (!linked) continue;
            if (m_book)
                if (TRpSheet* sheet = m_book->FindBookSheet(*linked, true); sheet && sheet != this)
                    sheet->RefreshData(0);
            auto rows = OpenReportRecords(*linked, link->NeedsSortByKey());
            if (rows) rows->First();
            link->RecordPos = rows && !rows->Eof() ? rows->RecNo() : api::TlinkInfor::kNoLinkRecord;
        }
}

}  // namespace qs::workbook
