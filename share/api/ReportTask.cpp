// The report's questions to its task.
#include "share/api/Report.h"

namespace qs::api {

bool TReport::IsXxb() const
{
    // The task object is not part of the model yet, so no report has a task to name its information
    // report: none is the information report. Asks the task's IsXxbName once the task is here.
    return false;
}

}  // namespace qs::api
