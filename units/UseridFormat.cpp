#include "units/UseridFormat.h"

#include <cmath>

#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"

namespace qs::units {

namespace {
constexpr int kDefaultSegmentWidth = 18;
}

std::string TUseridFormat::Part(int index, std::size_t part) const
{
    if (index < 0 || index >= SegmentCount()) return {};
    const lib::TStringArray parts = lib::SplitStr(m_lines[static_cast<std::size_t>(index)], "\x02");
    return part < parts.size() ? parts[part] : std::string();
}

int TUseridFormat::SegmentWidth(int index) const
{
    long double width = 0;
    if (!lib::TryStrToFloat(lib::Trim(Part(index, 0)), width) || !std::isfinite(width) || std::fabs(width) > 1e6)
        return kDefaultSegmentWidth;
    return static_cast<int>(std::llround(width));
}

}  // namespace qs::units
