// What the table harnesses share: reading every field of every record the way the program reads them, a
// walk along each tag, and the fixed tables whose companion file (memo or index) a harness varies.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"

namespace qs::fuzz {

// Every value of the current record through each reader, so that a field whose bytes contradict its header
// is read by all of them.
inline void ReadAllFields(xbase::Table& t)
{
    for (int j = 1; j <= t.NumFields(); ++j) {
        xbase::Field& f = t.FieldJ(j);
        try {
            (void)f.Str();
            (void)f.Long();
            (void)f.Double();
            (void)f.True();
            (void)f.IsNull();
            (void)f.DateTime();
            if (f.IsMemo()) {
                (void)f.MemoLen();
                (void)f.MemoStr();
            }
        } catch (const qs::Exception&) {
        }
    }
}

// Walks the table in its present order both ways. A walk may stop early with an error, but never goes
// round: it visits each record at most once along the damaged tag, and once more along the tag rebuilt
// when the repair it offered was taken.
inline void WalkBothWays(xbase::Table& t)
{
    const std::int64_t limit = 2 * (t.RecCount() + 1);
    std::int64_t steps = 0;
    for (int rc = t.Top(); rc == 0; rc = t.Skip(1)) {
        ReadAllFields(t);
        if (++steps > limit) std::abort();
    }
    steps = 0;
    for (int rc = t.Bottom(); rc == 0; rc = t.Skip(-1))
        if (++steps > limit) std::abort();
}

}  // namespace qs::fuzz
