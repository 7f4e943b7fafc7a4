// The report's questions to its task.
#include "share/api/Report.h"
#include "share/api/Task.h"

#include "share/api/Task.h"

namespace qs::api {

bool TReport::IsXxb() const
{
    return Task && Task->IsXxbName(Name);
}

}  // namespace qs::api
