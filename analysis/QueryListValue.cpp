/*
 * Implements the per-column aggregate accumulators and a registry that maps each aggregate kind to
 * a factory. TValues creates one accumulator per column through AddKind, in column order. Each
 * record feeds a value through AddValue, GetResult reads the total, and ResetAll clears every
 * accumulator for another pass. A kind missing from the registry gets an accumulator that keeps
 * only the last value.
 */
#include "analysis/QueryListValue.h"

#include <cmath>

#include "analysis/Texts.h"
#include "lib/NumberText.h"
#include "platform/base/Error.h"

namespace qs::analysis {

// Every kind except the percentage ignores the second value, so a sum fed (3, 10) adds only 3.
void TValue::AddValue(Extended v1, Extended /*v2*/) { AddValue(v1); }

void TValue::Reset()
{
    Value = 0;
    HasValue = false;
}

void TValue_SUM::AddValue(Extended x)
{
    Value += x;
    HasValue = true;
}

void TValue_CNT::AddValue(Extended /*x*/)
{
    Value += 1;
    HasValue = true;
}

void TValue_MAX::AddValue(Extended x)
{
    // The first value always replaces Value, whatever its sign, so the maximum of -5 and -2 is -2
    // rather than the 0 that Reset left.
    if (!HasValue || Value < x) Value = x;
    HasValue = true;
}

void TValue_MIN::AddValue(Extended x)
{
    if (!HasValue || Value > x) Value = x;
    HasValue = true;
}

void TDefaultValue::AddValue(Extended x)
{
    Value = x;
    HasValue = true;
}

void TDefaultValue1::AddValue(Extended x)
{
    Values.push_back(x);
    HasValue = true;
}

void TDefaultValue1::Reset()
{
    TValue::Reset();
    Values.clear();
}

// This divides by the count, so every caller checks Values.empty() first to avoid dividing by
// zero.
Extended TDefaultValue1::Mean() const
{
    Extended sum = 0;
    for (Extended x : Values) sum += x;
    return sum / static_cast<Extended>(Values.size());
}

Extended TAVE_Value::GetResult() const { return Values.empty() ? 0 : Mean(); }

Extended TDAVE_Value::GetResult() const
{
    if (Values.empty()) return 0;
    const Extended m = Mean();
    Extended total = 0;
    // Mean absolute deviation: for 1 and 3 the mean is 2, the deviations sum to 2, and 2 / 2 gives
    // 1.
    for (Extended x : Values) total += std::fabs(x - m);
    return total / static_cast<Extended>(Values.size());
}

Extended TDEVSQ_Value::GetResult() const
{
    if (Values.empty()) return 0;
    const Extended m = Mean();
    Extended total = 0;
    // Divides by n, not n - 1: for 1 and 3 this gives (1 + 1) / 2 = 1, and the standard deviation
    // is its square root.
    for (Extended x : Values) total += (x - m) * (x - m);
    return total / static_cast<Extended>(Values.size());
}

Extended TSDEVSQ_Value::GetResult() const { return std::sqrt(TDEVSQ_Value::GetResult()); }

void TValue_PCNT::AddValue(Extended /*x*/) { throw Exception(texts::kPercentNeedsTwo); }

void TValue_PCNT::AddValue(Extended v1, Extended v2)
{
    Numerator += v1;
    Denominator += v2;
    HasValue = true;
}

// For the pairs (30, 200) and (20, 300) the result is 50 × 100 / 500 = 10.
Extended TValue_PCNT::GetResult() const { return Denominator == 0 ? 0 : Numerator * 100 / Denominator; }

void TValue_PCNT::Reset()
{
    TValue::Reset();
    Numerator = 0;
    Denominator = 0;
}

namespace {

template <class T>
std::unique_ptr<TValue> Create()
{
    return std::make_unique<T>();
}

}  // namespace

const std::vector<TValueClass>& ValueClasses()
{
    static const std::vector<TValueClass> classes{
        {akSum, Create<TValue_SUM>},     {akCnt, Create<TValue_CNT>},   {akAve, Create<TAVE_Value>},
        {akMax, Create<TValue_MAX>},     {akMin, Create<TValue_MIN>},   {akDave, Create<TDAVE_Value>},
        {akDevsq, Create<TDEVSQ_Value>}, {akPcnt, Create<TValue_PCNT>}, {akSdevsq, Create<TSDEVSQ_Value>},
    };
    return classes;
}

const TValueClass& FindValueClass(int kind)
{
    // The fallback's Kind of -1 never satisfies IsKind, so it is reached only after the loop finds
    // no registered match.
    static const TValueClass fallback{-1, Create<TDefaultValue>};
    for (const TValueClass& c : ValueClasses())
        if (c.IsKind(kind)) return c;
    return fallback;
}

std::unique_ptr<TValue> MakeValue(int kind) { return FindValueClass(kind).Create(); }

TValue& TValues::AddKind(int kind)
{
    m_items.push_back(MakeValue(kind));
    return *m_items.back();
}

void TValues::ResetAll()
{
    for (auto& item : m_items) item->Reset();
}

std::string ValueText(Extended value) { return lib::FloatToStrGeneral(value, 15); }

}  // namespace qs::analysis
