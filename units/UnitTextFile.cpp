/*
 * Writes unit list records as tab-separated GBK lines and reads such lines back into the list,
 * asking before an existing unit is overwritten. Writing collects one line per unit in memory,
 * either for one unit and its children or for every live record in record-number order, and Save
 * writes them all at once. ImportUnitText reads the same column order; it leaves out the
 * expected-count column, checks code and name widths, and raises the target's expected count by
 * the number of units added. TOverwriteQuestion can stop asking and then gives its last answer to
 * every later question.
 */
#include "units/UnitTextFile.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/UserList.h"
#include "units/Texts.h"
#include "units/UnitListEditor.h"

namespace qs::units {

namespace {

// The widths of the unit list's fields that a line fills.
constexpr std::size_t kNameWidth = 100, kMailWidth = 30, kTelWidth = 18, kFaxWidth = 15;

// Drops trailing bytes up to the space (blanks, CR, tabs and other control bytes); GBK bytes are
// all above it and stay.
std::string TrimEnd(std::string_view s)
{
    std::size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
    return std::string(s.substr(0, n));
}

// n tabs give n + 1 fields, empty ones included: "a\t\tb" gives {"a", "", "b"}, and an empty line
// gives {""}.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
        fields.push_back(line.substr(at, tab - at));
    fields.push_back(line.substr(at));
    return fields;
}

// format takes one integer, the line number; a longer message is cut to the buffer.
std::string LineMessage(const char* format, int line)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, format, line);
    return buf;
}

}  // namespace

std::string TOverwriteQuestion::Text(const std::string& unit)
{
    return texts::kOverwriteBefore + unit + texts::kOverwriteAfter;
}

bool TOverwriteQuestion::Ask(const std::string& question)
{
    if (m_ask && Dialog) {
        const int answer = Dialog(question);
        // The answer's bit 32 means "don't ask again": later calls skip the dialog and repeat this
        // choice. With 33 the unit is overwritten and every later question answers true. Without a
        // Dialog the stored choice is returned.
        m_overwrite = (answer & 0xF) == 1;  // "覆盖"; "忽略" and closing the dialog skip
        if (answer & 32) m_ask = false;
    }
    return m_overwrite;
}

void TUnitTextWriter::AddCurrent()
{
    // The column order that ImportUnitText reads back: code, name, upper code, kind, Tel1, e-mail,
    // fax, Tel2, then the expected count, which the import does not read.
    const std::vector<std::string> values = {
        m_list.GetUserId(), m_list.GetUserName(), m_list.GetUpid(),
        m_list.GetBtype(),  m_list.GetTel1(),     m_list.GetEMail(),
        m_list.GetFax(),    m_list.GetTel2(),     std::to_string(m_list.GetYsbhs())};
    std::string line;
    bool blanked = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string v = values[i];
        // A TAB or a line end inside a value would shift the fields of the line or split it.
        for (char& c : v)
            if (c == '\t' || c == '\r' || c == '\n') {
                c = ' ';
                blanked = true;
            }
        line += (i ? "\t" : "") + TrimEnd(v);
    }
    // Units whose values lost a TAB or line break are listed by name and code.
    if (blanked) m_blanked.push_back(values[1] + "(" + values[0] + ")");
    m_lines.push_back(std::move(line));
}

void TUnitTextWriter::AddSubtree(const std::string& code, const std::string& btype)
{
    if (!m_list.Locate(code, btype)) return;
    AddCurrent();
    if (btype == kSummaryKind)
        m_list.ForEachChild(
            code, [this](api::TUserList&) { AddCurrent(); }, true);
}

// Record numbers are gathered and sorted first, so the lines come in record-number order whatever
// index order the table is in.
void TUnitTextWriter::AddAll(const std::function<bool(api::TUserList&)>& passes)
{
    xbase::Table& t = *m_list.GetData4();
    std::vector<int> records;
    for (int rc = t.Top(); rc == xbase::code::kSuccess && !t.Eof(); rc = t.Skip(1))
        if (!t.Deleted()) records.push_back(static_cast<int>(t.RecNo()));
    std::sort(records.begin(), records.end());
    for (int rec : records)
        if (m_list.GotoRecNo(rec) && (!passes || passes(m_list))) {
            // passes gets the list and may move it, so the record is sought again before its line
            // is built.
            m_list.GotoRecNo(rec);
            AddCurrent();
        }
}

void TUnitTextWriter::Save(const std::string& fileName) const
{
    std::string text;
    // Every line, the last included, ends in CR LF.
    for (const std::string& line : m_lines) text += line + "\r\n";
    lib::WriteFileAtomic(fileName, enc::Utf8ToGbk(text));
}

TUnitImportResult ImportUnitText(api::TUserList& list, const std::string& rootCode, const std::string& target,
                                 const std::string& fileName, TOverwriteQuestion& question)
{
    TUnitImportResult result;
    if (target.empty()) return result;
    // The target and its upper units: their summary records are never overwritten from a file.
    std::set<std::string> above;
    for (std::string at = target; !at.empty() && at != kRootUpid && above.insert(at).second;) {
        if (!list.Locate(at, kSummaryKind)) break;
        at = list.GetUpid();
    }
    const std::string text = enc::GbkToUtf8(lib::LoadFileToStr(fileName));
    std::size_t at = 0;
    int lineNo = 0;
    xbase::Engine& engine = list.GetData4()->GetEngine();
    try {
        while (at < text.size()) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = TrimEnd(std::string_view(text).substr(at, end - at));
            at = end + 1;
            // Counted for every line, blank ones included, so the refusal messages name the line
            // as it stands in the file.
            ++lineNo;
            std::vector<std::string> f = SplitTabs(line);
            // Lines with fewer columns get empty ones; an empty upper code falls back to target
            // and an empty kind to "0".
            f.resize(9);
            const std::string code = TrimEnd(f[0]), name = TrimEnd(f[1]);
            const std::string upid = f[2].empty() ? target : TrimEnd(f[2]);
            const std::string btype = f[3].empty() ? std::string(kBaseKind) : TrimEnd(f[3]);
            if (code.empty() || name.empty()) continue;
            if (btype == kSummaryKind && upid == code) continue;
            if (code == rootCode && btype == kSummaryKind) continue;
            // Code and upper code are measured in GBK bytes against the unit code width, and the
            // kind may hold at most one byte; such lines are refused, while long contacts are cut
            // to their field widths.
            if (enc::GbkWidth(code) > static_cast<std::size_t>(api::kUnitCodeWidth) ||
                enc::GbkWidth(upid) > static_cast<std::size_t>(api::kUnitCodeWidth) ||
                enc::GbkWidth(btype) > 1) {
                result.Refused.push_back(LineMessage(texts::kLineCodeTooLong, lineNo));
                continue;
            }
            if (enc::GbkWidth(name) > kNameWidth) {
                result.Refused.push_back(LineMessage(texts::kLineNameTooLong, lineNo));
                continue;
            }
            auto fill = [&] {
                list.SetUserId(code);
                list.SetUserName(name);
                list.SetUpid(upid);
                list.SetBtype(btype);
                list.SetTel1(enc::GbkCut(TrimEnd(f[4]), kTelWidth));
                list.SetEMail(enc::GbkCut(TrimEnd(f[5]), kMailWidth));
                list.SetFax(enc::GbkCut(TrimEnd(f[6]), kFaxWidth));
                list.SetTel2(enc::GbkCut(TrimEnd(f[7]), kTelWidth));
            };
            if (!list.Locate(code, btype)) {
                list.AppendStart();
                fill();
                list.Post();
                ++result.Added;
                ++result.Handled;
                continue;
            }
            if (btype == kSummaryKind && above.count(code)) continue;
            if (!question.Overwrite(name + "(" + code + ")")) continue;
            list.Locate(code, btype);
            // The record is blanked before fill, so the fields that fill does not set start empty.
            list.GetData4()->Blank();
            fill();
            list.Post();
            ++result.Handled;
        }
    } catch (...) {
        engine.TakeErrorCode();
        throw;
    }
    engine.TakeErrorCode();
    // Only added units raise the target's count, by their number, even those whose own upper-code
    // column hangs them elsewhere: 2 added under a target expecting 3 gives 5.
    if (result.Added > 0 && list.Locate(target, kSummaryKind)) {
        list.SetYsbhs(list.GetYsbhs() + result.Added);
        list.Post();
    }
    return result;
}

}  // namespace qs::units
