// The parsed form of an expression, shared by its parser and its evaluator.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/Expr.h"

namespace qs::xbase {

class Field;

enum class ExprOp {
    Field,
    Literal,
    Deleted,
    Neg,
    Not,
    And,
    Or,
    Add,
    Sub,
    Mul,
    Div,
    Eq,
    ExactEq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Contains,
    Dtos,
    Str,
    Iif,
    Ascend,
    Upper,
    Trim,
    LTrim,
    AllTrim,
    Substr,
    Val,
};

// A value while evaluating.
struct ExprValue {
    Expr::Type type = Expr::Type::Number;
    std::string s;   // Char: GBK bytes
    double n = 0;    // Number; Date: Julian day, 0 = empty
    bool b = false;  // Logical
};

struct Expr::Node {
    ExprOp op;
    Type type;
    int length = 0;  // Char: the (longest) length
    const Field* field = nullptr;
    ExprValue literal;
    std::vector<std::unique_ptr<Node>> args;
};

// Parses text against the table's fields; throws XbaseError (code::kErrExpr).
std::unique_ptr<Expr::Node> ParseExprNodes(const Table& table, std::string_view text);
// The value of a node over a record buffer.
ExprValue Evaluate(const Expr::Node& node, const char* record);

}  // namespace qs::xbase
