// The objects a task owns whose classes belong to other parts of the system (report objects, unit list,
// submit log, change log, facades, registration, query-by-example, catalogue, datasets, balance,
// filters, analyses, charts, mail settings). A task holds them through TOwned, which frees through the
// function given when the object was made, so that the task compiles without their definitions and each
// part plugs its object in when it lands.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace qs::api {

template <class T>
using TOwned = std::unique_ptr<T, void (*)(T*)>;

// An empty owner.
template <class T>
TOwned<T> NoOwned() noexcept
{
    return TOwned<T>(nullptr, nullptr);
}

// A new object of a complete type under an owner that can free it anywhere.
template <class T, class... Args>
TOwned<T> MakeOwned(Args&&... args)
{
    return TOwned<T>(std::make_unique<T>(std::forward<Args>(args)...).release(), [](T* p) { delete p; });
}

// Takes over an object made elsewhere, as owned through its own class or, when T is given, through T, a
// base of it (complete here; deleting through it must be sound).
template <class T = void, class U, class D, class R = std::conditional_t<std::is_void_v<T>, U, T>>
TOwned<R> AdoptOwned(std::unique_ptr<U, D> object)
{
    return TOwned<R>(object.release(), [](R* p) { delete p; });
}

// Report model (the calculating report of the formula subsystem derives from TReport).
class TReport;
class TDataCell;
class TCell;
// Reporting units and the submit log.
class TUserList;
class TSubmitLog;
// Audit: the change-log table, the audit-detail table and the planar rounding balance.
class TUpdatelogTable;
class TAuditDetail;
class TPlanarSWPH;
// The facade handed to the exchange code.
class TRpNetTask;
// Query by example, catalogue and history, same-unit datasets.
class TQBECollections;
class TReportInfos;
class TReportHistories;
class TSameBBHDataSetMgr;
// Analysis: named filters, dynamic analyses; charts; mail settings; expression items.
class TFilters2;
class TdynamicAnalyseObjs;
class TChatInfo;
class TMailParam;
class TExpItem;

}  // namespace qs::api
