// The installed seams to the audit, analysis, chart and transport subsystems and to the main window, and
// the questions to them that have a fixed answer while they are not installed.
#include "platform/base/App.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/ChartSeam.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/seams/TransportSeam.h"

namespace qs::api {

namespace {

template <class T>
void InstallService(T services)
{
    App::Instance().Install(std::make_unique<T>(std::move(services)));
}

template <class T>
const T* FindService()
{
    return App::Exists() ? App::Instance().Find<T>() : nullptr;
}

}  // namespace

void InstallAuditServices(TAuditServices services) { InstallService(std::move(services)); }
const TAuditServices* AuditServices() { return FindService<TAuditServices>(); }
void InstallAnalysisServices(TAnalysisServices services) { InstallService(std::move(services)); }
const TAnalysisServices* AnalysisServices() { return FindService<TAnalysisServices>(); }
void InstallChartServices(TChartServices services) { InstallService(std::move(services)); }
const TChartServices* ChartServices() { return FindService<TChartServices>(); }
void InstallMainFormServices(TMainFormServices services) { InstallService(std::move(services)); }
const TMainFormServices* MainFormServices() { return FindService<TMainFormServices>(); }
void InstallTransportServices(TTransportServices services) { InstallService(std::move(services)); }
const TTransportServices* TransportServices() { return FindService<TTransportServices>(); }

bool IsSortedAreaCell(TCell& cell)
{
    const TAnalysisServices* analysis = AnalysisServices();
    return analysis && analysis->IsSortedAreaCell && analysis->IsSortedAreaCell(cell);
}

}  // namespace qs::api
