/*
 * Parses a code table from either a fixed-length file (a header of per-level code lengths, then
 * codes sorted and nested by GBK byte prefix) or an indented file (nesting by leading TABs, file
 * order kept). Each code is stored with its columns and parent, next and previous links in one
 * vector in table order. A second vector of indexes, sorted by code ignoring case, serves every
 * lookup by code, so MakeLookup must run after each parse. Tree queries rely on each subtree
 * following its root contiguously in table order. Condition queries fill placeholders such as
 * @code and @rpt into the option expressions and hand them to the evaluator callback.
 */
#include "share/api/storage/Code.h"

#include "lib/Escape.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/StringMap.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/Texts.h"
#include "share/api/report/CellEditInfo.h"

#include <algorithm>
#include <filesystem>

namespace qs::api {

namespace {

using lib::SplitStr;
using lib::Trim;

// The code of a line: the trimmed text before its first TAB; the columns: the rest split at TAB.
void SplitCodeLine(std::string_view line, std::string& code, std::vector<std::string>& columns)
{
    // With no TAB, tab is npos, so substr takes the whole line as the code and the columns stay
    // empty; "01\tCity\tX" gives code "01" and columns "City" and "X".
    const std::size_t tab = line.find('\t');
    code = Trim(line.substr(0, tab));
    columns.clear();
    if (tab != std::string_view::npos) columns = SplitStr(line.substr(tab + 1), "\t");
}

// Evaluator results count as true only for exactly "T" or "TRUE"; any other text, lowercase "true"
// included, is false.
bool IsTrueText(const std::string& s) { return s == "T" || s == "TRUE"; }

// Example: text "a@RPT b", find "@rpt", by "R1" gives "aR1 b". Matches are found in the lowercased
// copies but copied from the original text, so the lowering must keep byte lengths for the
// positions to line up.
std::string ReplaceIgnoringAsciiCase(std::string_view text, std::string_view find, std::string_view by)
{
    const std::string lowerText = enc::AsciiLower(text);
    const std::string lowerFind = enc::AsciiLower(find);
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t at = lowerText.find(lowerFind, pos);
        // An empty find would match at pos forever without advancing; breaking first returns the
        // text unchanged.
        if (at == std::string::npos || find.empty()) break;
        out.append(text.substr(pos, at - pos));
        out.append(by);
        pos = at + find.size();
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace

TCode::TCode(CodeEvaluator onEvaluate) : m_onEvaluate(std::move(onEvaluate)) {}

// Resets the parsed table and the options; the name, the indented flag and the evaluator stay as
// they were.
void TCode::Clear()
{
    m_entries.clear();
    m_lookup.clear();
    m_gbkCodes.clear();
    m_options = Options{};
    m_notShowTopCode = false;
    m_levelCount = 0;
    m_totalLength = 0;
    std::fill(std::begin(m_levelLengths), std::end(m_levelLengths), 0);
}

// Levels outside 0..MaxLevels-1 and levels no header set read 0.
int TCode::GetLevelLength(int level) const
{
    return level >= 0 && level < MaxLevels ? m_levelLengths[level] : 0;
}

void TCode::LoadFromFile(const std::string& fileName, bool indented)
{
    // Options are read before parsing; a failed parse clears them again together with the entries.
    Clear();
    const std::vector<std::string> lines = lib::LoadTextLines(fileName);
    std::filesystem::path optionsFile(fileName);
    // Example: "/data/CITY.V2.COD" reads options from "/data/CITY.V2.CO$" and names the table
    // "CITY".
    optionsFile.replace_extension(".CO$");
    ReadOptions(qs::fs::Resolve(optionsFile.string()));
    const std::string base = std::filesystem::path(fileName).filename().string();
    m_name = base.substr(0, base.find('.'));
    ParseLines(lines, indented);
}

void TCode::LoadFromStrings(const std::vector<std::string>& lines, const std::string& name, bool indented)
{
    Clear();
    m_name = name;
    ParseLines(lines, indented);
}

void TCode::ParseLines(const std::vector<std::string>& lines, bool indented)
{
    // Set before parsing, and Clear leaves it alone, so IsIndented reports the format even after a
    // parse that threw.
    m_indented = indented;
    try {
        if (indented)
            ParseIndented(lines);
        else
            ParseFixed(lines);
    } catch (...) {
        Clear();  // a table that failed to load holds nothing
        throw;
    }
}

void TCode::ReadOptions(const std::string& optionsFile)
{
    // Without an options file every option stays empty, so conditions pass and no top code is
    // evaluated.
    if (!qs::fs::FileExists(optionsFile)) return;
    lib::TStringMap map("\r\n", "=");
    map.LoadFromFile(optionsFile);
    const auto get = [&map](const char* key) { return map.ReadString(key, ""); };
    m_options.conditionhzexp = get("code.conditionhzexp");
    m_options.condition = get("code.condition");
    m_options.topcodehzexp = get("code.topcodehzexp");
    m_options.topcode = get("code.topcode");
    // Only the three sum condition expressions are unescaped; the condition and top code
    // expressions are taken as written.
    m_options.sumconditionhzexp = lib::UnescapeStr(get("code.sumconditionhzexp"));
    m_options.sumcondition = get("code.sumcondition");
    m_options.codesumconditionhzexp = lib::UnescapeStr(get("code.codesumconditionhzexp"));
    m_options.codesumcondition = get("code.codesumcondition");
    m_options.codesumtoparentconditionhzexp = lib::UnescapeStr(get("code.codesumtoparentconditionhzexp"));
    m_options.codesumtoparentcondition = get("code.codesumtoparentcondition");
    m_notShowTopCode = map.ReadBool("code.notshowtopcode", false);
}

// ---- fixed-length format ----

void TCode::ParseFixed(std::vector<std::string> lines)
{
    // No lines at all leaves the table empty and flat.
    if (lines.empty()) return;
    // The first line holds the level lengths and is kept out of the sort; the rest is sorted so
    // codes sharing a prefix sit together, which BuildFixedTree needs.
    const std::string header = lines.front();
    lines.erase(lines.begin());
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return enc::CompareText(a, b) < 0; });

    // Header "2\t2\t3" gives three levels of 2, 2 and 3 bytes and a total length of 7; the first
    // empty item ends the list, and an eleventh length throws.
    for (const std::string& item : SplitStr(header, "\t")) {
        const std::string length = Trim(item);
        if (length.empty()) break;
        if (m_levelCount == MaxLevels) throw Exception(texts::kCodeTooManyLevels);
        m_levelLengths[m_levelCount++] = lib::StrToInt(length);
    }

    // Blank lines are dropped after the sort, so they never become entries.
    lines.erase(
        std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return Trim(l).empty(); }),
        lines.end());
    const int count = static_cast<int>(lines.size());
    m_entries.resize(lines.size());
    // Each entry starts as a flat list with no parent and Next and Prev pointing at its
    // neighbours; the tree pass below rewrites these links.
    for (int i = count - 1; i >= 0; --i) {
        Entry& e = m_entries[i];
        SplitCodeLine(lines[i], e.code, e.prop.Columns);
        // Only column 0, the name, is trimmed; other columns keep their spaces.
        if (!e.prop.Columns.empty()) e.prop.Columns[0] = Trim(e.prop.Columns[0]);
        e.prop.Parent = -1;
        e.prop.Next = i + 1;
        e.prop.Prev = i - 1;
    }
    // A single level needs no tree; the GBK copies live in m_gbkCodes only while the tree is
    // built.
    if (m_levelCount > 1 && count > 0) {
        m_gbkCodes.clear();
        for (const Entry& e : m_entries) m_gbkCodes.push_back(enc::Utf8ToGbk(e.code));
        std::size_t cursor = 0;
        BuildFixedTree(cursor, 0, std::string(), -1);
        m_gbkCodes.clear();
    }
    // In the flat case the last entry still points one past the end; this closes the list.
    if (count > 0) m_entries.back().prop.Next = -1;
    m_totalLength = 0;
    for (int i = 0; i < m_levelCount; ++i) m_totalLength += m_levelLengths[i];
    // The lookup is built from the sorted entries, so its indexes are final table positions.
    MakeLookup();
}

// Level lengths count GBK bytes, as the files were written.
void TCode::BuildFixedTree(std::size_t& cursor, int level, const std::string& prefix, int parent)
{
    // Takes the run of entries from cursor whose GBK code starts with prefix as siblings under
    // parent; each then takes the following entries sharing its first prefix+length bytes as
    // children. Lengths 2,2 and codes 01, 0101, 0102, 02: 01 and 02 are top-level, 0101 and 0102
    // get parent 0, 0102 gets Prev 1 and Next -1, and 01 gets Next 3.
    int prevSibling = -1;
    while (cursor < m_entries.size() && m_gbkCodes[cursor].compare(0, prefix.size(), prefix) == 0 &&
           m_gbkCodes[cursor].size() >= prefix.size()) {
        const int e = static_cast<int>(cursor);
        m_entries[e].prop.Parent = parent;
        m_entries[e].prop.Prev = prevSibling;
        prevSibling = e;
        ++cursor;
        // Below the last level no children are sought, so the recursion is at most as deep as the
        // level count.
        if (level < m_levelCount) {
            // A negative length counts as 0, so that level adds no bytes to the prefix.
            const std::size_t childLength =
                prefix.size() + static_cast<std::size_t>(std::max(m_levelLengths[level], 0));
            BuildFixedTree(cursor, level + 1, m_gbkCodes[e].substr(0, childLength), e);
        }
        // Next is provisionally the entry after this one's subtree; it is a sibling only if the
        // loop takes it next, and the last sibling is reset to -1 after the loop.
        m_entries[e].prop.Next = cursor < m_entries.size() ? static_cast<int>(cursor) : -1;
    }
    if (prevSibling >= 0) m_entries[prevSibling].prop.Next = -1;
}

// ---- indented format ----

void TCode::ParseIndented(const std::vector<std::string>& allLines)
{
    // Blank lines carry no code; taking them as entries would put an empty code at the top level and
    // cut the tree there.
    std::vector<std::string> lines;
    for (const std::string& l : allLines)
        if (!Trim(l).empty()) lines.push_back(l);
    // Entry indexes equal positions in the filtered lines, so table order is file order; unlike
    // the fixed format nothing is sorted.
    m_entries.resize(lines.size());
    m_levelCount = 0;
    // In this format the total length is the widest code in GBK bytes, not a sum of level lengths.
    m_totalLength = 0;
    // The level-0 call takes every line, since no depth is below 0.
    std::size_t cursor = 0;
    while (cursor < lines.size()) ParseIndentedLevel(lines, cursor, -1, 0);
    MakeLookup();
    // While parsing, m_levelCount holds the deepest TAB count; adding one makes it a count of
    // levels, so depths 0, 1 and 2 give 3, and a file without indented lines stays flat at 1.
    m_levelCount += 1;
}

void TCode::ParseIndentedLevel(const std::vector<std::string>& lines, std::size_t& cursor, int parent, int level)
{
    int current = -1;  // the last entry of this level
    while (cursor < lines.size()) {
        const std::string& line = lines[cursor];
        // Depth is the number of leading TABs; the min caps it at the line length when
        // find_first_not_of returns npos.
        const int depth = static_cast<int>(std::min(line.find_first_not_of('\t'), line.size()));
        if (depth == level) {
            const int e = static_cast<int>(cursor);
            Entry& entry = m_entries[e];
            SplitCodeLine(std::string_view(line).substr(depth), entry.code, entry.prop.Columns);
            m_totalLength = std::max(m_totalLength, static_cast<int>(enc::GbkWidth(entry.code)));
            entry.prop.Parent = parent;
            entry.prop.Prev = current;
            current = e;
            ++cursor;
        } else if (depth < level) {
            break;
        } else {
            // Deeper: children of the last entry of this level (a file whose first line is indented has
            // none: those lines hang under this level's parent).
            m_levelCount = std::max(m_levelCount, depth);
            // The child level is the line's own depth, not level+1, so a jump from 0 to 2 TABs
            // nests those lines at depth 2 directly.
            ParseIndentedLevel(lines, cursor, current >= 0 ? current : parent, depth);
        }
        // After each step Next points at the line now under the cursor; if that line is shallower
        // the loop ends and the reset below makes it -1.
        if (current >= 0)
            m_entries[current].prop.Next = cursor < lines.size() ? static_cast<int>(cursor) : -1;
    }
    if (current >= 0) m_entries[current].prop.Next = -1;
}

void TCode::MakeLookup()
{
    m_lookup.resize(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) m_lookup[i] = static_cast<int>(i);
    // Stable sort: codes equal ignoring case keep table order, so FindCodeIndex returns the lowest
    // table index among exact duplicates.
    std::stable_sort(m_lookup.begin(), m_lookup.end(), [this](int a, int b) {
        return enc::CompareText(m_entries[a].code, m_entries[b].code) < 0;
    });
}

// ---- reading ----

std::string TCode::GetCode(int index) const
{
    // An out-of-range index, including the -1 that lookups return for a missing code, gives an
    // empty string.
    return index >= 0 && index < GetCount() ? m_entries[index].code : std::string();
}

// nullptr for an index outside the table; the tree getters below turn that into -1.
const TCodeProperty* TCode::GetProperty(int index) const
{
    return index >= 0 && index < GetCount() ? &m_entries[index].prop : nullptr;
}

std::string TCode::GetFieldByIndex(int index, int fieldIndex) const
{
    const TCodeProperty* p = GetProperty(index);
    if (!p || fieldIndex < 0 || fieldIndex >= static_cast<int>(p->Columns.size())) return {};
    return p->Columns[fieldIndex];
}

// A code the table lacks gives index -1 and so an empty field.
std::string TCode::GetCodeField(std::string_view code, int fieldIndex) const
{
    return GetFieldByIndex(FindCodeIndex(code), fieldIndex);
}

void TCode::ListCodes(std::vector<std::string>& strings, int fieldIndex, bool withField) const
{
    // Appends without clearing strings; code "01" with name "City" gives "01 City".
    for (int i = 0; i < GetCount(); ++i)
        strings.push_back(withField ? m_entries[i].code + " " + GetFieldByIndex(i, fieldIndex)
                                    : m_entries[i].code);
}

void TCode::ListSubtree(std::string_view code, std::vector<std::string>& list, bool includeSelf) const
{
    // An empty code lists every code, whatever includeSelf is.
    if (code.empty()) {
        for (const Entry& e : m_entries) list.push_back(e.code);
        return;
    }
    const int index = FindCodeIndex(code);
    if (index < 0) return;
    if (includeSelf) list.push_back(m_entries[index].code);
    // The descendants follow the code in table order up to the first entry that is not below it (the
    // next sibling, or for a last child the next entry of a higher level).
    const auto below = [this, index](int i) {
        // The walk stops after GetCount()+1 steps, so a parent cycle cannot loop forever.
        int steps = 0;
        for (int p = m_entries[i].prop.Parent; p >= 0 && steps <= GetCount();
             p = m_entries[p].prop.Parent, ++steps)
            if (p == index) return true;
        return false;
    };
    // In a flat table no entry has a parent, so at most the code itself is listed.
    for (int i = index + 1; i < GetCount() && below(i); ++i) list.push_back(m_entries[i].code);
}

// ---- lookup ----

int TCode::FindCodeIndex(std::string_view code) const
{
    // lower_bound needs m_lookup sorted by CompareText, as MakeLookup leaves it. Codes "ab" at 0
    // and "AB" at 1 form one run: "AB" skips 0 and returns 1, while "Ab" returns -1.
    const auto first = std::lower_bound(
        m_lookup.begin(), m_lookup.end(), code,
        [this](int i, std::string_view c) { return enc::CompareText(m_entries[i].code, c) < 0; });
    for (auto it = first; it != m_lookup.end() && enc::CompareText(m_entries[*it].code, code) == 0; ++it)
        if (m_entries[*it].code == code) return *it;
    return -1;
}

std::string TCode::FindCodeByField(std::string_view text, int fieldIndex) const
{
    // Linear scan in table order; the first entry whose column equals text exactly wins, and a bad
    // fieldIndex matches nothing.
    for (int i = 0; i < GetCount(); ++i)
        if (fieldIndex >= 0 && fieldIndex < static_cast<int>(m_entries[i].prop.Columns.size()) &&
            m_entries[i].prop.Columns[fieldIndex] == text)
            return m_entries[i].code;
    return {};
}

std::string TCode::CodesOfFieldList(std::string_view text, std::vector<std::string>* list, int fieldIndex) const
{
    std::vector<std::string> scratch;
    std::vector<std::string>& codes = list ? *list : scratch;
    codes.clear();  // the list holds the codes of this text, not those of an earlier call
    bool any = false;
    std::string joined;
    bool first = true;
    // Values are not trimmed, and an unmatched value keeps its empty slot: "A,X,B" with A and B
    // naming codes 01 and 02 gives "01,,02" and three list items.
    for (const std::string& value : SplitStr(text, ",")) {
        std::string code = FindCodeByField(value, fieldIndex);
        any = any || !code.empty();
        if (!first) joined += ',';
        joined += code;
        first = false;
        codes.push_back(std::move(code));
    }
    return any ? joined : std::string();
}

std::string TCode::ResolveCodeInput(std::string_view input, int fieldIndex, int mode) const
{
    // Input that is empty or already a code comes back unchanged before any mode applies.
    if (input.empty() || FindCodeIndex(input) >= 0) return std::string(input);
    std::string result;
    const auto before = [&](char c) { return std::string(input.substr(0, input.find(c))); };
    const auto after = [&](char c) {
        const std::size_t at = input.find(c);
        return at == std::string_view::npos ? std::string() : std::string(input.substr(at + 1));
    };
    // Mode 0: whole input; 1: a column value; 2 and 3: before or after the first blank (with no
    // blank, 2 keeps all and 3 gives empty); 4: before the first "("; any other: between "(" and
    // the next ")". Mode 5 on "Beijing(110)" gives "110".
    switch (mode) {
    case 0: result = std::string(input); break;
    case 1: result = FindCodeByField(input, fieldIndex); break;
    case 2: result = before(' '); break;
    case 3: result = after(' '); break;
    case 4: result = before('('); break;
    default: {
        const std::string rest = after('(');
        result = rest.substr(0, rest.find(')'));
        break;
    }
    }
    // An empty pick falls back to the whole input; a pick that is still no code is taken as a
    // column value, which may give an empty result.
    if (result.empty()) result = std::string(input);
    if (FindCodeIndex(result) < 0) result = FindCodeByField(result, fieldIndex);
    return result;
}

// ---- tree ----

int TCode::GetParentIndex(int index) const
{
    const TCodeProperty* p = GetProperty(index);
    return p ? p->Parent : -1;
}

int TCode::GetNextSiblingIndex(int index) const
{
    const TCodeProperty* p = GetProperty(index);
    return p ? p->Next : -1;
}

int TCode::GetFirstChildIndex(int index) const
{
    // A first child always directly follows its parent in table order, so only index+1 is checked;
    // past the end GetParentIndex gives -1.
    return index >= 0 && GetParentIndex(index + 1) == index ? index + 1 : -1;
}

std::string TCode::GetParentCode(std::string_view code) const
{
    // In a flat table no code has a parent; otherwise a missing or top-level code reaches
    // GetCode(-1) and gives empty.
    if (IsFlat()) return {};
    return GetCode(GetParentIndex(FindCodeIndex(code)));
}

int TCode::GetIndexLevel(int index) const
{
    // Flat tables report 0 for any index, even an invalid one.
    if (IsFlat()) return 0;
    if (index < 0 || index >= GetCount()) return -1;
    int level = 0;
    // Bounded walk: a damaged table never loops.
    for (int p = m_entries[index].prop.Parent; p >= 0 && level <= GetCount(); p = m_entries[p].prop.Parent)
        ++level;
    // A top-level entry has level 0; each ancestor adds one.
    return level;
}

int TCode::GetCodeLevel(std::string_view code) const
{
    return IsFlat() ? 0 : GetIndexLevel(FindCodeIndex(code));
}

bool TCode::IsLeafIndex(int index) const
{
    // The last entry and index -1 are leaves; otherwise a code has children only if the next entry
    // is its child.
    if (IsFlat() || index == -1 || index == GetCount() - 1) return true;
    return GetParentIndex(index + 1) != index;
}

bool TCode::IsLeafCode(std::string_view code) const
{
    if (IsFlat()) return true;
    const int index = FindCodeIndex(code);
    // A code the table lacks counts as a leaf.
    return index < 0 || IsLeafIndex(index);
}

bool TCode::IsTopCode(std::string_view code) const
{
    const int index = FindCodeIndex(code);
    // In a flat table every known code is top-level, since no entry gets a parent.
    return index >= 0 && m_entries[index].prop.Parent < 0;
}

bool TCode::IsAncestor(std::string_view ancestor, std::string_view code, bool deep) const
{
    const int index = FindCodeIndex(code);
    if (index < 0) return false;
    int steps = 0;
    for (int p = m_entries[index].prop.Parent; p >= 0 && steps <= GetCount();
         p = m_entries[p].prop.Parent, ++steps) {
        if (m_entries[p].code == ancestor) return true;
        // Without deep only the direct parent is compared; a code is never its own ancestor.
        if (!deep) break;
    }
    return false;
}

// ---- conditions ----

bool TCode::Evaluate(const std::string& reportName, const std::string& expression) const
{
    // Callers check m_onEvaluate first, since calling an empty std::function throws
    // std::bad_function_call.
    return IsTrueText(m_onEvaluate(reportName, expression));
}

bool TCode::CodeMeetsCondition(std::string_view code, const std::string& reportName) const
{
    // No condition passes every code, while a condition without an evaluator passes none.
    if (m_options.conditionhzexp.empty()) return true;
    if (!m_onEvaluate) return false;
    // @code is filled before @rpt.
    std::string text = ReplaceAllText(m_options.conditionhzexp, "@code", code);
    text = ReplaceAllText(text, "@rpt", reportName);
    return Evaluate(reportName, text);
}

std::string TCode::GetTopCode(const std::string& reportName) const
{
    if (!m_onEvaluate || m_options.topcodehzexp.empty()) return {};
    // Only @rpt is filled, ignoring ASCII case, and the evaluator's text is returned as the code
    // rather than read as true or false.
    return m_onEvaluate(reportName, ReplaceIgnoringAsciiCase(m_options.topcodehzexp, "@rpt", reportName));
}

bool TCode::CodeSumApplies(std::string_view code, const std::string& reportName, std::string_view cellName) const
{
    // Leaf, flat-table and unknown codes never sum, since IsLeafCode is true for all of them.
    if (IsLeafCode(code)) return false;
    // Unlike CodeMeetsCondition, a missing evaluator lets the sum apply.
    if (m_options.codesumconditionhzexp.empty() || !m_onEvaluate) return true;
    std::string text = ReplaceAllText(m_options.codesumconditionhzexp, "@code", code);
    text = ReplaceAllText(text, "@rpt", reportName);
    // @parent is filled with an empty text here.
    text = ReplaceAllText(text, "@parent", "");
    text = ReplaceAllText(text, "@cell", cellName);
    return Evaluate(reportName, text);
}

}  // namespace qs::api
