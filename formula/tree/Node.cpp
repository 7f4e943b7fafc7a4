/*
 * Carries out the evaluation of tree nodes. A constant returns the value it was built with; a cell
 * node and an earlier-period cell node have the provider write into their own value; an operator
 * node runs its implementation on its argument list. Each argument is a reference to a child node,
 * so every read evaluates that child again. AddChild keeps the children and the argument list in
 * the same order.
 */
#include "formula/tree/Node.h"

namespace qs::formula::tree {

TValue& TParam::Eval(IValueProvider& provider) const { return m_node->Eval(provider); }

bool TParam::StoredNull() const { return m_node->Value.IsNull(); }

int CompareParams(IValueProvider& provider, const TParam& a, const TParam& b)
{
    // The first value is copied: evaluating the second may not change it, but a shared node could.
    const TValue left = a.Eval(provider);
    return CompareValues(left, b.Eval(provider));
}

TValue& TNode::Eval(IValueProvider&) { return Value; }

void TNode::AddChild(std::unique_ptr<TNode> child, bool atFront)
{
    child->m_parent = this;
    // Taken before the move, because child is empty once it has been moved into the children.
    TNode& node = *child;
    if (atFront) {
        // Front insertion lets the parser, which pops operands last first, still end with them in
        // written order.
        m_children.insert(m_children.begin(), std::move(child));
        m_args.insert(m_args.begin(), TParam(node));
    } else {
        m_children.push_back(std::move(child));
        m_args.emplace_back(node);
    }
}

TValue& TCellNode::Eval(IValueProvider& provider)
{
    // Cleared first so that a null flag left by an earlier evaluation does not carry into this one
    // when the provider writes only the value.
    Value.SetNull(false);
    provider.GetCellValue(Cell, Value);
    return Value;
}

TValue& TPreCellNode::Eval(IValueProvider& provider)
{
    Value.SetNull(false);
    provider.GetPreCellValue(Cell, Offset, Value);
    return Value;
}

TValue& TOpNode::Eval(IValueProvider& provider)
{
    Value.SetNull(false);
    Impl(provider, Arguments(), Value);
    return Value;
}

std::unique_ptr<TCellNode> IValueProvider::MakeCellNode(const std::string& item, api::TDataCell* cell)
{
    return std::make_unique<TCellNode>(item, cell);
}

std::unique_ptr<TPreCellNode> IValueProvider::MakePreCellNode(const std::string& item, api::TDataCell* cell,
                                                              int offset)
{
    return std::make_unique<TPreCellNode>(item, cell, offset);
}

}  // namespace qs::formula::tree
