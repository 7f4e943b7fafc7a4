// The installed seams to the audit, analysis, chart and transport subsystems and to the main window.
#include "platform/base/App.h"
#include "share/api/AnalysisServices.h"
#include "share/api/AuditServices.h"
#include "share/api/ChartServices.h"
#include "share/api/ShellServices.h"
#include "share/api/TransportServices.h"

namespace qs::api {

namespace {

// Hands ownership of one moved-in T to the App, keyed by its type.
template <class T>
void InstallService(T services)
{
    App::Instance().Install(std::make_unique<T>(std::move(services)));
}

// Looks a service up by type; without an App it gives null rather than creating one, otherwise
// whatever App::Find returns.
template <class T>
const T* FindService()
{
    return App::Exists() ? App::Instance().Find<T>() : nullptr;
}

}  // namespace

// Each subsystem has an installer taking its services by value and a getter returning a const
// pointer, which is null before any App exists.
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

}  // namespace qs::api
