// The totals of list-analysis columns: one accumulator per column, fed one value per record and asked for
// its result once. Sums and results are kept in extended precision (80-bit long double on x86-64).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "share/api/seams/AnalysisSeam.h"

namespace qs::analysis {

using Extended = long double;

// The aggregate kinds as the cells' option texts store them ("method"; names in share/api/report/GroupDef.h).
enum TAggregateKind : int {
    akSum = 0,
    akAve = 1,
    akCnt = 2,
    akMax = 3,
    akMin = 4,
    akDave = 5,
    akDevsq = 6,
    akSdevsq = 7,
    akPcnt = 8,
};

class TValue : public api::IValueAccumulator {
public:
    virtual Extended GetResult() const { return Value; }
    // Sets HasValue.
    virtual void AddValue(Extended x) = 0;
    // The percentage's numerator and denominator; the other kinds add the first value.
    virtual void AddValue(Extended v1, Extended v2);

    void Reset() override;
    void Add(double value) override { AddValue(static_cast<Extended>(value)); }
    double Result() const override { return static_cast<double>(GetResult()); }

    Extended Value = 0;
    bool HasValue = false;
};

class TValue_SUM final : public TValue {
public:
    using TValue::AddValue;
    void AddValue(Extended x) override;
};

class TValue_CNT final : public TValue {
public:
    using TValue::AddValue;
    void AddValue(Extended x) override;
};

class TValue_MAX final : public TValue {
public:
    using TValue::AddValue;
    void AddValue(Extended x) override;
    Extended GetResult() const override { return HasValue ? Value : 0; }
};

class TValue_MIN final : public TValue {
public:
    using TValue::AddValue;
    void AddValue(Extended x) override;
    Extended GetResult() const override { return HasValue ? Value : 0; }
};

// The fallback of unknown kinds: the last value added.
class TDefaultValue final : public TValue {
public:
    using TValue::AddValue;
    void AddValue(Extended x) override;
};

// Keeps every value (in one growing array): the deviations need the mean of them all first.
class TDefaultValue1 : public TValue {
public:
    using TValue::AddValue;
    void AddValue(Extended x) override;
    void Reset() override;
    Extended Mean() const;

    std::vector<Extended> Values;
};

class TAVE_Value final : public TDefaultValue1 {
public:
    Extended GetResult() const override;
};

class TDAVE_Value final : public TDefaultValue1 {
public:
    Extended GetResult() const override;
};

class TDEVSQ_Value : public TDefaultValue1 {
public:
    Extended GetResult() const override;
};

class TSDEVSQ_Value final : public TDEVSQ_Value {
public:
    Extended GetResult() const override;
};

// Σ numerators × 100 / Σ denominators; 0 while the denominators sum to exactly 0.
class TValue_PCNT final : public TValue {
public:
    using TValue::AddValue;
    // Raises "百分比请调用AddValue(v1,v2)".
    void AddValue(Extended x) override;
    void AddValue(Extended v1, Extended v2) override;
    Extended GetResult() const override;
    // Also starts both sums again.
    void Reset() override;

    Extended Numerator = 0;
    Extended Denominator = 0;
};

// One entry of the class registry.
struct TValueClass {
    int Kind;  // the kind this class answers IsKind for; -1 for the fallback
    std::unique_ptr<TValue> (*Create)();
    bool IsKind(int kind) const { return Kind >= 0 && Kind == kind; }
};

// The registered classes in their order (sum, count, average, maximum, minimum, mean deviation, variance,
// percentage, standard deviation).
const std::vector<TValueClass>& ValueClasses();
// The first registered class that answers the kind, else the fallback (the last value).
const TValueClass& FindValueClass(int kind);
std::unique_ptr<TValue> MakeValue(int kind);

// One aggregate per column, in column order.
class TValues {
public:
    virtual ~TValues() = default;
    TValue& AddKind(int kind);
    Extended GetResultOf(std::size_t index) const { return m_items.at(index)->GetResult(); }
    TValue& Item(std::size_t index) { return *m_items.at(index); }
    std::size_t Count() const { return m_items.size(); }
    void ResetAll();

private:
    std::vector<std::unique_ptr<TValue>> m_items;
};

// A total as a cell shows it: the general format with fifteen significant digits.
std::string ValueText(Extended value);

}  // namespace qs::analysis
