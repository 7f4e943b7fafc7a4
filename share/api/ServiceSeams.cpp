// Questions to the neighbouring subsystems that have a fixed answer while they are not installed.
#include "share/api/AnalysisServices.h"

namespace qs::api {

bool IsSortedAreaCell(TCell& cell)
{
    const TAnalysisServices* analysis = AnalysisServices();
    return analysis && analysis->IsSortedAreaCell && analysis->IsSortedAreaCell(cell);
}

}  // namespace qs::api
