/*
 * Turns audit actions into run options and keeps two option records for the whole program.
 * kActions holds one fixed row per audit action. AuditOptionOfAction starts from
 * DefaultAuditOption and overwrites each field from that row, building the level bitset from an
 * inclusive level range. The current record and the detailed record are stored in the App under
 * two distinct wrapper types, so each one is fetched or made separately and starts as the default.
 */
#include "shell/AuditRun.h"

#include "platform/base/App.h"

#include <array>
#include <string_view>

namespace qs::shell {

namespace {

// The range is inclusive: (1, 5) sets levels 1 to 5, (0, 0) sets only level 0, and a first above
// the last gives an empty set.
std::bitset<256> LevelRange(int first, int last)
{
    std::bitset<256> levels;
    for (int level = first; level <= last; ++level) levels.set(static_cast<std::size_t>(level));
    return levels;
}

// The integer columns of kActions are read in this order. A nonzero value means true, except
// Inner, where -1 keeps the default.
struct TActionOption {
    std::string_view Name;
    int OnlyCurrent, Inner, Inter, FirstLevel, LastLevel, RowAudit, Flag;
};

// Inner -1: the template's value.
constexpr std::array<TActionOption, 11> kActions{{
    {"aAudit", 1, 1, 0, 1, 5, 0, 0},
    {"aAuditRow", 1, 1, 1, 1, 5, 1, 0},
    {"aInnercheck", 0, 1, 0, 1, 5, 0, 0},
    {"aInterCheck", 0, 0, 1, 1, 5, 0, 0},
    {"aAuditAll", 0, 1, 1, 1, 5, 0, 1},
    {"aWarningAuditCurrent", 1, 1, 0, 0, 0, 0, 0},
    {"aWarningAuditall", 0, 1, 1, 0, 0, 0, 1},
    {"aAuditExp", 1, 1, 0, 0, 5, 0, 0},
    {"aAuditAllExp", 0, 1, 1, 0, 5, 0, 1},
    {"aAuditRowAllExp", 1, 1, 1, 0, 5, 1, 0},
    {"aAuditRowWarning", 1, -1, 1, 0, 0, 1, 0},
}};

// The two wrappers hold the same kind of record but are different types, so GetOrCreate keeps them
// apart.
struct TCurrentAuditOption {
    TAuditRunOption Option = DefaultAuditOption();
};

struct TDetailedAuditOption {
    TAuditRunOption Option = DefaultAuditOption();
};

}  // namespace

TAuditRunOption DefaultAuditOption()
{
    TAuditRunOption option;
    option.Levels = LevelRange(1, 5);
    return option;
}

TAuditRunOption& CurrentAuditOption() { return App::Instance().GetOrCreate<TCurrentAuditOption>().Option; }

TAuditRunOption& DetailedAuditOption() { return App::Instance().GetOrCreate<TDetailedAuditOption>().Option; }

std::optional<TAuditRunOption> AuditOptionOfAction(std::string_view action)
{
    for (const TActionOption& entry : kActions) {
        if (entry.Name != action) continue;
        TAuditRunOption option = DefaultAuditOption();
        option.OnlyCurrent = entry.OnlyCurrent != 0;
        // With Inner -1, as for aAuditRowWarning, the default of true stays.
        if (entry.Inner >= 0) option.Inner = entry.Inner != 0;
        option.Inter = entry.Inter != 0;
        option.Levels = LevelRange(entry.FirstLevel, entry.LastLevel);
        option.RowAudit = entry.RowAudit != 0;
        option.Flag = entry.Flag != 0;
        return option;
    }
    return std::nullopt;
}

int BatchAuditKind(const TAuditRunOption& option)
{
    // Both true gives 0, only Inner gives 1; anything else gives 2, including both false.
    if (option.Inner && option.Inter) return 0;
    return option.Inner ? 1 : 2;
}

std::uint8_t AuditScopeModeOf(const std::bitset<256>& levels)
{
    // Worked cases: levels 1 to 5 give 0, aWarningAuditCurrent's {0} gives 1, and {0, 1, ..., 5}
    // gives 2.
    if (!levels.test(0)) return 0;
    return levels.count() == 1 ? 1 : 2;
}

}  // namespace qs::shell
