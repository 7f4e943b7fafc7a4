// The facade interfaces of the task model through which the exchange code and the grids work on a task.
// These are reference-counted interfaces without GUIDs; the objects behind them decide whether a count
// frees them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/class/uInterface.h"

namespace qs::api {

using TDateTime = double;  // days since 1899-12-30, the time of day as the fraction (as in DbfAccess.h)

// One field of the current record of a table (through the typed field access).
class IField : public virtual lib::IInterface {
public:
    virtual std::string GetName() = 0;
    virtual char GetType() = 0;
    virtual std::int64_t GetLength() = 0;  // a memo's length, else the width
    virtual int GetDecimals() = 0;
    virtual std::string GetAsString() = 0;
    virtual void SetAsString(std::string_view value) = 0;
    virtual double GetAsFloat() = 0;
    virtual void SetAsFloat(double value) = 0;
    virtual std::int64_t GetAsInteger() = 0;
    virtual void SetAsInteger(std::int64_t value) = 0;
    virtual TDateTime GetAsDateTime() = 0;
    virtual void SetAsDateTime(TDateTime value) = 0;
    virtual bool GetAsBoolean() = 0;
    virtual void SetAsBoolean(bool value) = 0;
};

// The fields of a table, in the table's order.
class IFields : public virtual lib::IInterface {
public:
    virtual int Count() = 0;
    // The first field whose name equals `name` exactly (case counts); empty when none.
    virtual lib::TIntfPtr<IField> FieldByName(std::string_view name) = 0;
    // 0-based.
    virtual lib::TIntfPtr<IField> GetField(int index) = 0;
};

// A DBF table with its navigation, text access to fields and appending.
class ITable : public virtual lib::IInterface {
public:
    virtual void GoTop() = 0;
    virtual void GoBottom() = 0;
    virtual int Skip(int n) = 0;
    virtual int Next() = 0;
    virtual int Prior() = 0;
    virtual bool Eof() = 0;
    virtual bool Bof() = 0;
    virtual lib::TIntfPtr<IFields> GetFields() = 0;
    virtual int RecordCount() = 0;
    virtual int RecNo() = 0;
    virtual bool GotoRecNo(int n) = 0;
    virtual bool IsEmpty() = 0;
    virtual std::string GetFieldTextByIndex(int i) = 0;
    virtual void SetFieldTextByIndex(int i, std::string_view text) = 0;
    virtual void LockAndDelete() = 0;
    virtual void SetFieldText(std::string_view name, std::string_view text) = 0;
    virtual std::string GetFieldText(std::string_view name) = 0;
    virtual void AppendStart() = 0;
    virtual void CancelEdit() = 0;
    virtual void PostAppend() = 0;
    virtual void SetTag(std::string_view name) = 0;
    virtual void SetScope(std::string_view low, std::string_view high) = 0;
    virtual bool Seek(std::string_view key) = 0;
    virtual bool SeekNext(std::string_view key) = 0;
    virtual void OpenFile(std::string_view name) = 0;
    virtual void Close() = 0;
    virtual std::string GetFileName() = 0;
    virtual void SetFileName(std::string_view name) = 0;
};

}  // namespace qs::api
