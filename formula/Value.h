// The typed value of the expression-tree calculator, which analysis objects, unit tools and importers
// create, fill and compare as well.
#pragma once

#include <string>

namespace qs::formula {

class TValue {
public:
    TValue() = default;
    virtual ~TValue() = default;
    TValue(const TValue&) = default;
    TValue& operator=(const TValue&) = default;

    // "" when null; D and T as #yyyy-mm-dd#; I truncated; N in the general float form; L "T" or "F".
    virtual std::string AsString() const;
    virtual int AsInteger() const;
    virtual long double AsFloat() const;
    virtual double AsDate() const { return m_date; }
    virtual bool AsBoolean() const { return !m_null && m_logical; }

    // Each setter stores its own field only (not the type letter or the null flag).
    TValue& SetBoolean(bool b)
    {
        m_logical = b;
        return *this;
    }
    TValue& SetDate(double d)
    {
        m_date = d;
        return *this;
    }
    TValue& SetNumber(long double x)
    {
        m_number = static_cast<double>(x);
        return *this;
    }
    TValue& SetInteger(int n) { return SetNumber(n); }
    TValue& SetString(std::string s)
    {
        m_text = std::move(s);
        return *this;
    }
    TValue& SetDataType(char letter)
    {
        m_type = letter;
        return *this;
    }
    TValue& SetNull(bool isNull)
    {
        m_null = isNull;
        return *this;
    }

    // The null flag and type letter, and the field of that type when not null.
    void Assign(const TValue& source);
    // X when there is no value, else the smaller (larger) of X and AsFloat.
    long double MinWith(long double x) const;
    long double MaxWith(long double x) const;

    char DataType() const { return m_type; }
    bool IsNull() const { return m_null; }
    const std::string& Text() const { return m_text; }
    double Number() const { return m_number; }

private:
    char m_type = '\0';
    bool m_logical = false;
    double m_number = 0;
    double m_date = 0;
    std::string m_text;
    bool m_null = false;
};

// The value exists and is not null.
inline bool HasValue(const TValue* value) { return value && !value->IsNull(); }
// 0 when |a - b| < 0.0001, else -1 or 1.
int CompareFloat(long double a, long double b);
// By the type letter of v1 (texts in GBK byte order, letter case significant); raises for a letter it
// cannot compare.
int CompareValues(const TValue& v1, const TValue& v2);

}  // namespace qs::formula
