// The expression tree of the tree calculator: a compiled formula parsed once into nodes and evaluated many
// times against a value provider, which tells the tree how cells are found and read, which implementation
// each built-in function has and which provider serves another report. Every node owns its value object,
// reused by each evaluation; a parent owns its children.
#pragma once

#include "formula/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TDataCell;
class TReport;
}  // namespace qs::api

namespace qs::formula::tree {

class IValueProvider;
class TNode;
class TCellNode;
class TPreCellNode;

// One argument of an implementation: each read evaluates the argument's node again.
class TParam {
public:
    explicit TParam(TNode& node) : m_node(&node) {}

    TValue& Eval(IValueProvider& provider) const;
    bool AsBoolean(IValueProvider& provider) const { return Eval(provider).AsBoolean(); }
    double AsDate(IValueProvider& provider) const { return Eval(provider).AsDate(); }
    long double AsFloat(IValueProvider& provider) const { return Eval(provider).AsFloat(); }
    int AsInteger(IValueProvider& provider) const { return Eval(provider).AsInteger(); }
    std::string AsString(IValueProvider& provider) const { return Eval(provider).AsString(); }
    // The null flag of the last evaluation, without evaluating again.
    bool StoredNull() const;
    TNode& Node() const { return *m_node; }

private:
    TNode* m_node;
};

using TArguments = std::vector<TParam>;

// Compares the values of two arguments (by the first one's type letter).
int CompareParams(IValueProvider& provider, const TParam& a, const TParam& b);

// An implementation of an operator or a built-in function: reads its arguments and writes the result.
using TFuncImpl = void (*)(IValueProvider& provider, const TArguments& args, TValue& result);

// A constant, and the base of every other node.
class TNode {
public:
    explicit TNode(std::string item) : Item(std::move(item)) {}
    virtual ~TNode() = default;
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;

    // A constant's value as it was built (a NULL constant stays null).
    virtual TValue& Eval(IValueProvider& provider);

    // Makes the node the last child (or, atFront, the first), and rebuilds the argument array.
    void AddChild(std::unique_ptr<TNode> child, bool atFront = false);
    const std::vector<std::unique_ptr<TNode>>& Children() const { return m_children; }
    const TArguments& Arguments() const { return m_args; }
    TNode* Parent() const { return m_parent; }

    std::string Item;
    TValue Value;

private:
    TNode* m_parent = nullptr;
    std::vector<std::unique_ptr<TNode>> m_children;
    TArguments m_args;
};

// The current value of a data cell.
class TCellNode : public TNode {
public:
    TCellNode(std::string item, api::TDataCell* cell) : TNode(std::move(item)), Cell(cell) {}
    TValue& Eval(IValueProvider& provider) override;
    api::TDataCell* Cell;
};

// A cell's value Offset periods away (negative: earlier).
class TPreCellNode : public TCellNode {
public:
    TPreCellNode(std::string item, api::TDataCell* cell, int offset = 0)
        : TCellNode(std::move(item), cell), Offset(offset)
    {
    }
    TValue& Eval(IValueProvider& provider) override;
    int Offset;
};

// Indexes of the operator table: the operators, the function call and the call's "(" marker.
inline constexpr int kFuncOperator = 15;
inline constexpr int kOpenMarker = 16;

// An operator or a function call: the value is cleared of null, then the implementation writes it.
class TOpNode : public TNode {
public:
    TOpNode(std::string item, int index, TFuncImpl impl) : TNode(std::move(item)), Index(index), Impl(impl) {}
    TValue& Eval(IValueProvider& provider) override;
    int Index;
    TFuncImpl Impl;
};

// What a tree needs of the report it evaluates on.
class IValueProvider {
public:
    virtual ~IValueProvider() = default;

    // The data cell of a name (A1, R1->A1); nullptr for none.
    virtual api::TDataCell* FindCell(const std::string& name) = 0;
    virtual char CellType(api::TDataCell& cell) = 0;
    // The full names (report->cell) of the cells of a range.
    virtual std::vector<std::string> ExpandRange(const std::string& range) = 0;
    // The implementation of function id; nullptr for none.
    virtual TFuncImpl GetFunction(int id) = 0;
    // The provider of another report of the task; nullptr when there is no such report.
    virtual std::shared_ptr<IValueProvider> GetReportProvider(const std::string& reportName) = 0;
    virtual std::shared_ptr<IValueProvider> GetReportProviderForRows(const std::string& reportName) = 0;
    virtual api::TReport& GetReport() = 0;
    // The nodes of cells and of earlier-period cells (a provider may make subclasses).
    virtual std::unique_ptr<TCellNode> MakeCellNode(const std::string& item, api::TDataCell* cell);
    virtual std::unique_ptr<TPreCellNode> MakePreCellNode(const std::string& item, api::TDataCell* cell,
                                                          int offset);

    virtual void GetCellValue(api::TDataCell* cell, TValue& value) = 0;
    virtual void GetPreCellValue(api::TDataCell* cell, int offset, TValue& value) = 0;
    virtual void GetStoredCellValue(api::TDataCell* cell, const std::string& key, TValue& value) = 0;
};

}  // namespace qs::formula::tree
