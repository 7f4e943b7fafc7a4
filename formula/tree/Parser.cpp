/*
 * Builds an expression tree from a compiled formula text. The text's items are separated by the
 * \x01 character: the first names the result type, and the rest follow in postfix order. Each item
 * becomes a node pushed on a stack; operators pop their operands, and a ")" pops a function id and
 * then every argument back to the "(" marker, so the last node left is the root. SUMIF and COUNTIF
 * clauses are cut out of the item list, and their parts are parsed by a separate parser against
 * another report's provider. The calculator evaluates a finished tree into one shared result.
 */
#include "formula/tree/Parser.h"

#include "formula/Compiler.h"
#include "formula/FuncTable.h"
#include "formula/Texts.h"
#include "formula/tree/Funcimpl.h"
#include "lib/DateUtils.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

#include <cmath>
#include <string_view>

namespace qs::formula::tree {

namespace {

constexpr char kSep = '\x01';
// Separates a clause's parts: the report name, then one compiled text per part.
constexpr std::string_view kClauseSep = "\x01;\x01";
constexpr std::string_view kClauseEnd = "%)%";

// Splits on every separator and keeps empty items: "a\x01\x01b" gives "a", "" and "b", and an
// empty text gives one empty item, which the callers skip or reject because it is below " ".
std::vector<std::string> SplitItems(const std::string& compiled)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t sep = compiled.find(kSep, start);
        // When sep is npos, the length npos - start still reaches to the end of the text.
        items.push_back(compiled.substr(start, sep - start));
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    return items;
}

// A constant node whose value carries the given type letter; the caller sets the value itself.
std::unique_ptr<TNode> Constant(const std::string& item, char type)
{
    auto node = std::make_unique<TNode>(item);
    node->Value.SetDataType(type);
    return node;
}

int RoundedNumber(std::string_view text) { return lib::StrToIntRound(lib::Trim(text), 0); }

// "#y-m-d#": each part read with rounding; a day the calendar does not have raises.
double DateConstant(const std::string& item)
{
    const std::string text = lib::DequoteStr(item, '#');
    const std::size_t first = text.find('-');
    const std::size_t second = first == std::string::npos ? first : text.find('-', first + 1);
    // Both dashes are required, so "#5-1#" raises before any part is read.
    if (second == std::string::npos) throw Exception(texts::kInvalidDate);
    lib::TDateTime date = 0;
    // A date that the calendar lacks makes TryMakeDate fail, and that raises the same invalid-date
    // error.
    if (!lib::TryMakeDate(RoundedNumber(std::string_view(text).substr(0, first)),
                          RoundedNumber(std::string_view(text).substr(first + 1, second - first - 1)),
                          RoundedNumber(std::string_view(text).substr(second + 1)), date))
        throw Exception(texts::kInvalidDate);
    return date;
}

bool IsOpenMarker(const TNode& node)
{
    const auto* op = dynamic_cast<const TOpNode*>(&node);
    // Only an operator node with the "(" index matches; constants and cell nodes never do.
    return op && op->Index == kOpenMarker;
}

}  // namespace

std::unique_ptr<TNode> THzexpParser::Parse(IValueProvider& provider, const std::string& compiled)
{
    m_stack.clear();
    const std::vector<std::string> items = SplitItems(compiled);
    // items[0] < " " rejects a type item that is empty or starts with a control character; a text
    // holding only the type item gives nullptr too.
    if (items.size() < 2 || items[0] < " ") return nullptr;
    const char type = items[0][0];
    if (std::string_view("*CDILN").find(type) == std::string_view::npos) return nullptr;
    // Set before any node is made, because both cell lookup and function lookup go through it.
    m_provider = &provider;
    for (std::size_t i = 1; i < items.size(); ++i) {
        const std::string upper = enc::AsciiUpper(items[i]);
        if (upper != "(SUMIF;" && upper != "(COUNTIF;") {
            CreateNode(items[i]);
            continue;
        }
        std::string clause;
        bool closed = false;
        // Collects the following items, rejoined with the separator, until one ends with "%)%"; i
        // is left on that item, so the for loop resumes after it.
        while (!closed && ++i < items.size()) {
            clause += kSep + items[i];
            closed = items[i].ends_with(kClauseEnd);
        }
        if (!closed) throw Exception(texts::kClauseImpossible);
        // Drops the leading separator and the trailing "%)%". For example, the items "R2", ";",
        // "N", "A1", ";", "N", "B1%)%" become "R2\x01;\x01N\x01A1\x01;\x01N\x01B1", which
        // BuildClause splits into "R2", "N\x01A1" and "N\x01B1".
        BuildClause(upper == "(SUMIF;", clause.substr(1, clause.size() - 1 - kClauseEnd.size()));
    }
    // The top of the stack is the root; anything left beneath it is dropped by the clear below,
    // and an empty stack raises in Pop.
    std::unique_ptr<TNode> root = Pop();
    // The root takes the text's declared type rather than the type its own node set.
    root->Value.SetDataType(type);
    m_stack.clear();
    return root;
}

std::unique_ptr<TNode> THzexpParser::Pop()
{
    // A compiled text that is not well-formed fails here rather than reaching past the stack.
    if (m_stack.empty()) throw Exception(texts::kIllegal);
    std::unique_ptr<TNode> node = std::move(m_stack.back());
    m_stack.pop_back();
    return node;
}

void THzexpParser::CreateNode(const std::string& item)
{
    // Empty items and items starting with a control character add nothing.
    if (item < " ") return;
    long double number = 0;
    if (item[0] == '"') {
        auto node = Constant(item, 'C');
        node->Value.SetString(lib::DequoteStr(item, '"'));
        Push(std::move(node));
    } else if (item[0] == '#') {
        auto node = Constant(item, 'D');
        node->Value.SetDate(DateConstant(item));
        Push(std::move(node));
    } else if (lib::TryStrToFloat(item, number)) {
        auto node = Constant(item, 'N');
        node->Value.SetNumber(number);
        Push(std::move(node));
    } else if (enc::SameText(item, "TRUE") || enc::SameText(item, "FALSE")) {
        auto node = Constant(item, 'L');
        node->Value.SetBoolean(enc::SameText(item, "TRUE"));
        Push(std::move(node));
    } else if (enc::SameText(item, "NULL")) {
        auto node = Constant(item, '*');
        node->Value.SetNull(true);
        Push(std::move(node));
    } else if (const int index = FindOperator(item); index == kOpenMarker + 1) {
        const int id = Pop()->Value.AsInteger();
        BuildFunction(id);
    } else if (index >= 0) {
        const TOperatorinfo& info = OperatorInfo(index);
        auto node =
            std::make_unique<TOpNode>(item, index, index == kOpenMarker ? &NullImpl : OperatorImpl(index));
        node->Value.SetDataType(info.ResultType);
        // Operands are popped last first and inserted at the front, so for the items x, y and a
        // two-operand operator, x becomes the first child.
        for (int i = 0; i < info.OperandCount; ++i) node->AddChild(Pop(), true);
        Push(std::move(node));
    } else {
        CreateCellNodes(item);
    }
}

void THzexpParser::CreateCellNodes(const std::string& item)
{
    IValueProvider& provider = *m_provider;
    const auto find = [&](const std::string& name) {
        api::TDataCell* cell = provider.FindCell(name);
        if (!cell) throw Exception(texts::kCellObjNotFound + name);
        return cell;
    };
    if (item[0] == '@') {
        // For "@-1A1", the offset is the run of digits, signs and dots after "@", here -1, and the
        // cell name is the rest, A1; the offset is rounded to a whole number of periods.
        const std::size_t end = item.find_first_not_of("-0123456789.", 1);
        const std::string name = end == std::string::npos ? std::string() : item.substr(end);
        long double offset = 0;
        lib::TryStrToFloat(item.substr(1, end == std::string::npos ? std::string::npos : end - 1), offset);
        api::TDataCell* cell = find(name);
        auto node = provider.MakePreCellNode(item, cell, static_cast<int>(std::lround(offset)));
        node->Value.SetDataType(provider.CellType(*cell));
        Push(std::move(node));
        return;
    }
    // A name containing a colon is expanded by the provider, and each cell becomes its own node on
    // the stack, so a range adds one argument per cell.
    const std::vector<std::string> names =
        item.find(':') == std::string::npos ? std::vector<std::string>{item} : provider.ExpandRange(item);
    for (const std::string& name : names) {
        api::TDataCell* cell = find(name);
        auto node = provider.MakeCellNode(name, cell);
        node->Value.SetDataType(provider.CellType(*cell));
        Push(std::move(node));
    }
}

void THzexpParser::BuildFunction(int id)
{
    const TFuncinfo* info = GetFuncinfos().GetById(id);
    // An id that is missing from the function table means the compiled text is malformed.
    if (!info) throw Exception(texts::kIllegal);
    TFuncImpl impl = m_provider->GetFunction(id);
    // A function that the provider does not implement still builds, and NullImpl gives it a null
    // result.
    auto node = std::make_unique<TOpNode>(info->Name, kFuncOperator, impl ? impl : &NullImpl);
    node->Value.SetDataType(info->ResultType);
    // Arguments are popped back to the "(" marker, which is discarded; with no marker, Pop raises
    // once the stack is empty.
    while (true) {
        std::unique_ptr<TNode> child = Pop();
        if (IsOpenMarker(*child)) break;
        node->AddChild(std::move(child), true);
    }
    // Function id 15 takes the data type of its first argument instead of the table's result type.
    if (id == 15 && !node->Children().empty()) node->Value.SetDataType(node->Children()[0]->Value.DataType());
    Push(std::move(node));
}

void THzexpParser::BuildClause(bool sumIf, const std::string& clause)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t sep = clause.find(kClauseSep, start);
        parts.push_back(clause.substr(start, sep - start));
        if (sep == std::string::npos) break;
        start = sep + kClauseSep.size();
    }
    // A SUMIF clause needs a report name and two parts; a COUNTIF clause needs a name and one
    // part.
    if (parts.size() != (sumIf ? 3U : 2U) || parts[0] < " ") throw Exception(texts::kClauseImpossible);
    // The marker and the report name are pushed first, so BuildFunction gives the call the name as
    // its first argument, followed by the parsed parts.
    Push(std::make_unique<TOpNode>("(", kOpenMarker, &NullImpl));
    auto name = Constant(parts[0], 'C');
    name->Value.SetString(parts[0]);
    Push(std::move(name));
    const std::shared_ptr<IValueProvider> rows =
        m_provider->GetReportProvider(lib::Trim(ParsePeriodPrefix(parts[0]).Rest));
    if (!rows) throw Exception(sumIf ? texts::kNoSumifParser : texts::kNoCountifParser);
    // A separate parser keeps this parser's stack intact, since Parse clears its own stack.
    THzexpParser parser(sumIf ? kSumIfClause : kCountIfClause);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // Each part is a full compiled text with its own type item, so a part holding only that
        // item gives nullptr and raises.
        std::unique_ptr<TNode> part = parser.Parse(*rows, parts[i]);
        if (!part) throw Exception(texts::kClauseImpossible);
        Push(std::move(part));
    }
    BuildFunction(static_cast<int>(GetFuncinfos().GetByName(sumIf ? "SUMIF" : "COUNTIF")->id));
}

std::unique_ptr<TNode> TExpCalculator::Parse(IValueProvider& provider, const std::string& compiled)
{
    THzexpParser parser;
    return parser.Parse(provider, compiled);
}

const TValue* TExpCalculator::Calc(IValueProvider& provider, TNode* node)
{
    if (!node) return nullptr;
    try {
        // If Eval raises, Assign never runs, so the result keeps its previous content while
        // nullptr is returned.
        m_result.Assign(node->Eval(provider));
        return &m_result;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// One calculator per App, so every caller shares its result value.
TExpCalculator& GetExpCalculator() { return App::Instance().GetOrCreate<TExpCalculator>(); }

}  // namespace qs::formula::tree
