#include "formula/Builtins.h"

namespace qs::formula {

TBuiltinFn FindBuiltin(int) { return nullptr; }

}  // namespace qs::formula
