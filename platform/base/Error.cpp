#include "platform/base/Error.h"

namespace qs {

void Abort() { throw EAbort(); }

}  // namespace qs
