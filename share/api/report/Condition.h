// A condition: the text as written (Zz) and its compiled form (Hz), and its record in the report stream.
#pragma once

#include "lib/Records.h"

namespace qs::lib {
class TStream;
}

namespace qs::api {

using TExp = lib::TExp;

void WriteExp(const TExp& exp, lib::TStream& stream);
void ReadExp(TExp& exp, lib::TStream& stream);

}  // namespace qs::api
