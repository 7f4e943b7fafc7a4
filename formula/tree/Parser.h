// The parser of compiled formula texts into expression trees, and the calculator that evaluates them.
#pragma once

#include "formula/tree/Node.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::formula::tree {

class THzexpParser {
public:
    // Flags of a parser of a clause's parts.
    static constexpr int kSumIfClause = 1;
    static constexpr int kCountIfClause = 2;

    explicit THzexpParser(int flags = 0) : m_flags(flags) {}

    // The root node of the compiled text; nullptr for an empty text, a single item or a result type the
    // tree does not take (only *, C, D, I, L and N). A cell the provider cannot find, a malformed clause
    // or text raise.
    std::unique_ptr<TNode> Parse(IValueProvider& provider, const std::string& compiled);
    int Flags() const { return m_flags; }

private:
    void CreateNode(const std::string& item);
    void CreateCellNodes(const std::string& item);
    void BuildFunction(int id);
    void BuildClause(bool sumIf, const std::string& clause);
    void Push(std::unique_ptr<TNode> node) { m_stack.push_back(std::move(node)); }
    std::unique_ptr<TNode> Pop();

    int m_flags;
    IValueProvider* m_provider = nullptr;
    std::vector<std::unique_ptr<TNode>> m_stack;
};

// The program-wide calculator; its one result value is reused by every calculation.
class TExpCalculator {
public:
    // A fresh parser's tree; the caller owns it.
    std::unique_ptr<TNode> Parse(IValueProvider& provider, const std::string& compiled);
    // The node's value copied into the calculator's result, which the next call overwrites; nullptr for
    // a missing node and when the evaluation raised.
    const TValue* Calc(IValueProvider& provider, TNode* node);

private:
    TValue m_result;
};

// Made on first use, owned by the App.
TExpCalculator& GetExpCalculator();

}  // namespace qs::formula::tree
