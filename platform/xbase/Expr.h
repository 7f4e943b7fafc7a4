// Key and filter expressions over the fields of a table, in the xBase expression language: field names
// (any case), string literals ("..", '..', [..]), numbers, .T./.F., + - * / and unary minus, comparisons
// (= == <> # != < > <= >= $), .NOT. (with or without a blank after it) .AND. .OR., and the functions
// DELETED() DTOS() STR(x[,w[,d]]) IIF() ASCEND() UPPER() TRIM() RTRIM() LTRIM() ALLTRIM() SUBSTR() VAL().
//
// Character values are the GBK bytes of the record; Str() gives them to callers as UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::xbase {

class Table;

class Expr {
public:
    enum class Type { Char, Number, Date, Logical };

    // Parses text against the table's fields. Throws XbaseError (code::kErrExpr) naming the expression.
    static std::unique_ptr<Expr> Parse(const Table& table, std::string_view text);
    ~Expr();
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;

    const std::string& Source() const noexcept { return m_source; }
    Type ResultType() const noexcept;
    // The key length: the (longest) character length; 8 for numbers and dates; 1 for logical values.
    int KeyLength() const noexcept;

    // Values over a record buffer as the table holds it (deletion byte first); nullptr = the current record.
    // The key: character results padded with blanks to KeyLength(); numbers and dates as 8 bytes that sort
    // in memcmp order (IEEE double big-endian, sign bit flipped when >= 0, all bits flipped when < 0; dates
    // as their Julian day number); logical values "T"/"F".
    std::string Key(const char* record = nullptr) const;
    // The key into `key` (its memory kept for the next one).
    void KeyInto(const char* record, std::string& key) const;
    // The result as text (expr4str): character results as UTF-8 (padded as computed), numbers in the general
    // format, dates "YYYYMMDD" (blanks when empty), logical values "T"/"F".
    std::string Str(const char* record = nullptr) const;
    double Number(const char* record = nullptr) const;
    bool True(const char* record = nullptr) const;
    // Appends the record bytes the value depends on, as (offset, length) ranges (the deletion byte is at 0):
    // two records equal in these bytes give the same value.
    void AddReads(std::vector<std::pair<int, int>>& ranges) const;

    struct Node;

private:
    Expr(const Table& table, std::string source, std::unique_ptr<Node> root);

    const Table& m_table;
    std::string m_source;
    std::unique_ptr<Node> m_root;
};

// The 8 key bytes of a double (see Expr::Key).
std::string NumberKey(double value);

}  // namespace qs::xbase
