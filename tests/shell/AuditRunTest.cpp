/*
 * Checks how each audit action name maps to its `TAuditRunOption`. This covers the current-report,
 * inner, inter, level, row and flag settings, and the batch kind and scope mode derived from them,
 * plus the default option. `Levels` builds the expected level set as an inclusive range of bits.
 */
#include "shell/AuditRun.h"

#include <gtest/gtest.h>

namespace qs::shell {
namespace {

// Inclusive on both ends: `Levels(1, 5)` sets bits 1 to 5, and `Levels(0, 0)` sets bit 0 only.
std::bitset<256> Levels(int first, int last)
{
    std::bitset<256> levels;
    for (int level = first; level <= last; ++level) levels.set(static_cast<std::size_t>(level));
    return levels;
}

TEST(AuditRun, EachActionPassesItsRecord)
{
    struct Case {
        const char* action;
        bool onlyCurrent, inner, inter;
        int firstLevel, lastLevel;
        bool rowAudit, flag;
        int batchKind, scopeMode;
    };
    const Case cases[] = {
        {"aAudit", true, true, false, 1, 5, false, false, 1, 0},
        {"aAuditRow", true, true, true, 1, 5, true, false, 0, 0},
        {"aInnercheck", false, true, false, 1, 5, false, false, 1, 0},
        {"aInterCheck", false, false, true, 1, 5, false, false, 2, 0},
        {"aAuditAll", false, true, true, 1, 5, false, true, 0, 0},
        {"aWarningAuditCurrent", true, true, false, 0, 0, false, false, 1, 1},
        {"aWarningAuditall", false, true, true, 0, 0, false, true, 0, 1},
        {"aAuditExp", true, true, false, 0, 5, false, false, 1, 2},
        {"aAuditAllExp", false, true, true, 0, 5, false, true, 0, 2},
        {"aAuditRowAllExp", true, true, true, 0, 5, true, false, 0, 2},
        {"aAuditRowWarning", true, true, true, 0, 0, true, false, 0, 1},  // within from the template
    };
    for (const Case& c : cases) {
        const std::optional<TAuditRunOption> option = AuditOptionOfAction(c.action);
        ASSERT_TRUE(option) << c.action;
        EXPECT_EQ(option->OnlyCurrent, c.onlyCurrent) << c.action;
        EXPECT_EQ(option->Inner, c.inner) << c.action;
        EXPECT_EQ(option->Inter, c.inter) << c.action;
        EXPECT_EQ(option->Levels, Levels(c.firstLevel, c.lastLevel)) << c.action;
        EXPECT_EQ(option->RowAudit, c.rowAudit) << c.action;
        EXPECT_EQ(option->Flag, c.flag) << c.action;
        EXPECT_FALSE(option->AllUnits) << c.action;  // the template's selected units
        // In these cases, inner checking alone gives kind 1, inter checking alone gives 2, and
        // both give 0. For example, `aInterCheck` has only inter checking and expects 2.
        EXPECT_EQ(BatchAuditKind(*option), c.batchKind) << c.action;
        // Levels without 0 give mode 0, level 0 alone gives 1, and 0 with higher levels gives 2.
        // For example, `aAuditExp`'s levels 0 to 5 give 2.
        EXPECT_EQ(AuditScopeModeOf(option->Levels), c.scopeMode) << c.action;
    }
    EXPECT_FALSE(AuditOptionOfAction("aAuditByOption"));  // its record comes from its dialog
    EXPECT_FALSE(AuditOptionOfAction("aaudit"));          // names compared exactly
}

TEST(AuditRun, ScopeModeOfLevelSets)
{
    EXPECT_EQ(AuditScopeModeOf(Levels(3, 3)), 0);
    EXPECT_EQ(AuditScopeModeOf(Levels(0, 1)), 2);
    EXPECT_EQ(AuditScopeModeOf(Levels(0, 0)), 1);
    const TAuditRunOption def = DefaultAuditOption();
    EXPECT_EQ(def.Levels, Levels(1, 5));
    EXPECT_TRUE(def.Inner && def.Inter && def.Flag && !def.OnlyCurrent && !def.RowAudit && !def.AllUnits);
}

}  // namespace
}  // namespace qs::shell
