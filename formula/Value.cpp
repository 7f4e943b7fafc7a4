#include "formula/Value.h"

#include "formula/Texts.h"
#include "lib/DateUtils.h"
#include "lib/NumberText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/encoding/GbkOrder.h"

#include <cmath>
#include <cstdio>

namespace qs::formula {

namespace {

bool IsText(char t) { return t == 'C' || t == 'M'; }
bool IsDate(char t) { return t == 'D' || t == 'T'; }
bool IsNumber(char t) { return t == 'I' || t == 'N'; }

}  // namespace

std::string TValue::AsString() const
{
    if (m_null) return {};
    if (IsText(m_type)) return m_text;
    if (IsDate(m_type)) {
        int y = 0, m = 0, d = 0;
        lib::DecodeDate(m_date, y, m, d);
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "#%.4d-%.2d-%.2d#", y, m, d);
        return buffer;
    }
    if (m_type == 'I') return std::to_string(static_cast<long long>(std::trunc(m_number)));
    if (m_type == 'N') return lib::FloatToStrGeneral(m_number);
    if (m_type == 'L') return m_logical ? "T" : "F";
    return {};
}

int TValue::AsInteger() const
{
    if (m_null) return 0;
    if (IsText(m_type)) return lib::StrToIntRound(m_text, 0);
    if (IsDate(m_type)) return static_cast<int>(std::trunc(m_date));
    if (IsNumber(m_type)) return static_cast<int>(std::trunc(m_number));
    if (m_type == 'L') return m_logical ? 1 : 0;
    return 0;
}

long double TValue::AsFloat() const
{
    if (m_null) return 0;
    if (IsDate(m_type)) return m_date;
    if (IsNumber(m_type)) return m_number;
    if (m_type == 'L') return m_logical ? 1 : 0;
    return lib::StrToExtendedDef(m_text, 0);
}

void TValue::Assign(const TValue& source)
{
    m_null = source.m_null;
    m_type = source.m_type;
    // A null source copies only the flag and the letter; the target's value fields keep whatever
    // they held.
    if (m_null) return;
    if (IsText(m_type))
        m_text = source.m_text;
    else if (IsDate(m_type))
        m_date = source.m_date;
    else if (IsNumber(m_type))
        m_number = source.m_number;
    else if (m_type == 'L')
        m_logical = source.m_logical;
}

long double TValue::MinWith(long double x) const { return m_null ? x : std::min(x, AsFloat()); }

long double TValue::MaxWith(long double x) const { return m_null ? x : std::max(x, AsFloat()); }

int CompareFloat(long double a, long double b)
{
    // Numbers within 0.0001 count as equal: 1.00005 against 1 gives 0, while 1.001 against 1 gives
    // 1.
    if (std::fabs(a - b) < 0.0001L) return 0;
    return a < b ? -1 : 1;
}

int CompareValues(const TValue& v1, const TValue& v2)
{
    const char t = v1.DataType();
    // The letter of v1 alone picks the rule; v2 is converted to that kind whatever its own letter.
    if (IsText(t)) return enc::CompareBytesGbk(v1.AsString(), v2.AsString());
    if (IsDate(t)) {
        const double a = v1.AsDate(), b = v2.AsDate();
        // Dates compare exactly, without the numeric tolerance.
        return a < b ? -1 : a > b ? 1 : 0;
    }
    if (IsNumber(t)) return CompareFloat(v1.AsFloat(), v2.AsFloat());
    if (t == 'L') return enc::CompareText(v1.AsString(), v2.AsString());
    throw Exception(texts::kCompareUnsupportedPre + std::string(1, t) + texts::kCompareUnsupportedPost);
}

}  // namespace qs::formula
