/*
 * Computes the mark shown beside a unit in the submission view for one period. It first counts the
 * unit's records in the information table, then turns that count into a suffix, a colour and an
 * image. A summary unit's count compares against an expected number, and a base unit's count
 * against one. A null table counts as zero, so the unit gets the silver "nothing reported" mark.
 */
#include "units/Submission.h"

#include <cstdio>

#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"

namespace qs::units {

TSubmissionMark SubmissionMark(xbase::Table* info, const std::string& period, const std::string& code,
                               bool summary, int expected)
{
    TSubmissionMark mark;
    if (info) {
        // Holds the table's position for this scope. A summary unit seeks through the tree tag and
        // a base unit through the main tag.
        api::TTablePosition keep(*info, summary ? api::kTreeIndexTag : api::kMainIndexTag);
        if (summary) {
            // The padded period followed by the code padded as an upper code. Each tree-tag entry
            // matching it adds one to the count.
            const std::string key = api::PadBbq(period) + api::PadUpid(code);
            for (bool found = api::SeekKey(*info, key); found; found = api::SeekNextKey(*info, key))
                ++mark.Count;
        } else {
            // A base unit counts 1 only if its kind "0" record exists in the period.
            mark.Count = api::SeekRecordKey(*info, period, code, "0") ? 1 : 0;
        }
    }
    // For example, expected 3 and count 2 give " [3:2]", fuchsia and image 18. Expected 0 shows
    // "?", and count 0 gives silver and image 17.
    if (summary) {
        char buf[64];
        if (expected == 0)
            std::snprintf(buf, sizeof buf, " [?:%d]", mark.Count);
        else
            std::snprintf(buf, sizeof buf, " [%d:%d]", expected, mark.Count);
        mark.Suffix = buf;
        if (mark.Count == 0) {
            mark.Colour = kSilver;
            mark.Image = 17;
        } else if (mark.Count < expected) {
            mark.Colour = kFuchsia;
            mark.Image = 18;
        } else {
            // Also reached when expected is 0 and the count is positive, since the count is never
            // below 0.
            mark.Image = 9;
        }
    } else if (mark.Count == 1) {
        mark.Suffix = "[√]";
        mark.Image = 13;
    } else {
        mark.Colour = kSilver;
        mark.Image = 15;
    }
    return mark;
}

}  // namespace qs::units
