/*
 * Loads, saves and builds the resource trees and the period items shown under task nodes. TReader
 * and TWriter handle the stored byte layout: 32-bit little-endian counts and zero-terminated GBK
 * texts, converted to and from UTF-8. Reads go into temporary roots whose groups are moved into
 * TDataManager's roots only after the whole file has parsed, so a thrown exception leaves the tree
 * unchanged. The period helpers turn 8-character yyyymmdd-style period texts into captions grouped
 * by first-level item.
 */
#include "shell/ResourceTree.h"

#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace qs::shell {

namespace {

constexpr const char* kDamaged = "资源文件已损坏:";  // our text
// 64 MiB; larger files are treated as damaged before they are read.
constexpr std::uintmax_t kMaxFileSize = 64u << 20;
constexpr int kMaxDepth = 64;  // nested groups; deeper files are damaged ones

// Reads the stored layout with every count and length checked against what is left of the file.
class TReader {
public:
    TReader(std::string bytes, std::string fileName) : m_bytes(std::move(bytes)), m_file(std::move(fileName))
    {
    }

    // Assembles four bytes least-significant first. Example: bytes 02 01 00 00 give 258.
    std::uint32_t Count(std::size_t minItemSize)
    {
        if (Left() < 4) Fail();
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_pos + i])) << (8 * i);
        m_pos += 4;
        // Every item takes at least minItemSize bytes: a count beyond the rest of the file is damage.
        if (value > Left() / minItemSize) Fail();
        return value;
    }
    std::string Text()
    {
        // A text without its terminating zero byte before the end of the file is damage.
        const std::size_t end = m_bytes.find('\0', m_pos);
        if (end == std::string::npos) Fail();
        std::string text = enc::GbkToUtf8(std::string_view(m_bytes).substr(m_pos, end - m_pos));
        m_pos = end + 1;
        return text;
    }
    bool AtEnd() const { return m_pos == m_bytes.size(); }
    [[noreturn]] void Fail() const { throw Exception(kDamaged + m_file); }

private:
    std::size_t Left() const { return m_bytes.size() - m_pos; }

    std::string m_bytes;
    std::string m_file;
    std::size_t m_pos = 0;
};

class TWriter {
public:
    void Count(std::size_t value)
    {
        // Counts above 32 bits are truncated.
        const auto v = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) m_bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void Text(const std::string& text)
    {
        m_bytes += enc::Utf8ToGbk(text);
        m_bytes += '\0';
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The smallest stored sizes: a node two empty texts, a group an empty group list, an empty name and a
// node count.
constexpr std::size_t kMinNode = 2;
// Sub-group count (4), the name's zero byte (1) and node count (4). The legacy group has no
// sub-group list.
constexpr std::size_t kMinGroup = 4 + 1 + 4;
constexpr std::size_t kMinLegacyGroup = 1 + 4;

void ReadNodes(TReader& in, TResGroup& group)
{
    const std::uint32_t count = in.Count(kMinNode);
    for (std::uint32_t i = 0; i < count; ++i) {
        TResNode node;
        node.Name = in.Text();
        node.Path = in.Text();
        group.Nodes.push_back(std::move(node));
    }
}

void ReadGroupList(TReader& in, TResGroup& parent, int depth)
{
    // Nesting deeper than kMaxDepth throws, which bounds the recursion on crafted files.
    if (depth > kMaxDepth) in.Fail();
    const std::uint32_t count = in.Count(kMinGroup);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The group is added first because its sub-groups come before its name in the file.
        TResGroup& group = parent.AddGroup("");
        ReadGroupList(in, group, depth + 1);
        group.Name = in.Text();
        ReadNodes(in, group);
    }
}

void WriteGroupList(TWriter& out, const TResGroup& parent)
{
    out.Count(parent.Groups.size());
    for (const auto& group : parent.Groups) {
        // Sub-groups are written before the group's own name, mirroring ReadGroupList.
        WriteGroupList(out, *group);
        out.Text(group->Name);
        out.Count(group->Nodes.size());
        for (const TResNode& node : group->Nodes) {
            out.Text(node.Name);
            out.Text(node.Path);
        }
    }
}

std::string LoadBounded(const std::string& fileName)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(fileName, error);
    // An unreadable size counts as damage, as does exceeding the size cap.
    if (error) throw Exception(kDamaged + fileName);
    if (size > kMaxFileSize) throw Exception(kDamaged + fileName);
    return lib::LoadFileToStr(fileName);
}

// Moves the groups of from to the end of to.
void AppendGroups(TResGroup& to, TResGroup& from)
{
    for (auto& group : from.Groups) {
        // Re-parented before the move so that Contains and the parent walks see the new root.
        group->Parent = &to;
        to.Groups.push_back(std::move(group));
    }
    // Clears the moved-from null pointers left in the source.
    from.Groups.clear();
}

bool IsDigits(const std::string& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TResGroup& TResGroup::AddGroup(const std::string& name)
{
    auto group = std::make_unique<TResGroup>();
    group->Name = name;
    group->Parent = this;
    Groups.push_back(std::move(group));
    return *Groups.back();
}

void TResGroup::Clear()
{
    Nodes.clear();
    Groups.clear();
}

bool TResGroup::Contains(const TResGroup& group) const
{
    // Walks up from group through its parents. This one is found only when it is group itself or
    // one of its ancestors.
    for (const TResGroup* g = &group; g; g = g->Parent)
        if (g == this) return true;
    return false;
}

TDataManager::TDataManager()
{
    m_tasks.Name = "XVQ报表";
    m_documents.Name = "其他文档";
}

void TDataManager::LoadFromFile(const std::string& fileName)
{
    TReader in(LoadBounded(fileName), fileName);
    TResGroup tasks, documents;
    // Both lists are read into locals first, so a failure in the documents list leaves the tasks
    // root untouched too.
    ReadGroupList(in, tasks, 0);
    ReadGroupList(in, documents, 0);
    AppendGroups(m_tasks, tasks);
    AppendGroups(m_documents, documents);
    // The tasks root is renamed only after a successful load.
    m_tasks.Name = "报表任务";
}

void TDataManager::SaveToFile(const std::string& fileName) const
{
    TWriter out;
    WriteGroupList(out, m_tasks);
    WriteGroupList(out, m_documents);
    lib::WriteFileAtomic(fileName, out.Bytes());
}

void TDataManager::LoadLegacyFile(const std::string& fileName)
{
    TReader in(LoadBounded(fileName), fileName);
    // Index 0 is the tasks root and index 1 the documents root, in file order.
    TResGroup roots[2];
    for (TResGroup& root : roots) {
        const std::uint32_t count = in.Count(kMinLegacyGroup);
        for (std::uint32_t i = 0; i < count; ++i) {
            TResGroup& group = root.AddGroup(in.Text());
            ReadNodes(in, group);
        }
    }
    AppendGroups(m_tasks, roots[0]);
    AppendGroups(m_documents, roots[1]);
}

void TDataManager::LoadFromFolder(const std::string& folder)
{
    const std::string current = folder + kResourceFile;
    const std::string legacy = folder + kLegacyResourceFile;
    std::error_code error;
    try {
        // The error_code overloads do not throw; an error reads as "does not exist". The legacy
        // file is read only while the new one is missing.
        if (!std::filesystem::exists(current, error) && std::filesystem::exists(legacy, error))
            LoadLegacyFile(legacy);
        if (std::filesystem::exists(current, error)) LoadFromFile(current);
    } catch (const std::exception&) {
        // a damaged file is not read; the tree starts from what was read before it
    }
}

void TDataManager::SaveToFolder(const std::string& folder) const { SaveToFile(folder + kResourceFile); }

std::string NewGroupName(const TResGroup& parent, int rootKind)
{
    const std::string base = rootKind == kTasksRoot ? "任务" : "组";
    long long highest = -1;
    for (const auto& group : parent.Groups) {
        const std::string& name = group->Name;
        if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) continue;
        const std::string rest = name.substr(base.size());
        // Over nine digits is skipped, which keeps std::stoll in range. Example: siblings "任务3"
        // and "任务x" give "任务4".
        if (!IsDigits(rest) || rest.size() > 9) continue;
        highest = std::max(highest, std::stoll(rest));
    }
    return highest < 0 ? base : base + std::to_string(highest + 1);
}

std::string TaskNodeFile(const std::string& path)
{
    std::string folder = path;
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    // The extension is matched without regard to case.
    const bool taskFolder = enc::AsciiUpper(folder).ends_with(".QVF");
    return folder + "/" + (taskFolder ? "TASK.PRJ" : "TASK.TSK");
}

std::string PadPeriod(const std::string& period)
{
    std::string padded = period;
    // Example: "202401" gives "202401--". Texts of 8 or more characters are unchanged.
    if (padded.size() < 8) padded.append(8 - padded.size(), '-');
    return padded;
}

std::string NoPeriodDataText(const std::string& caption) { return "没有找到\"" + caption + "\"的数据!"; }

namespace {

int PartNumber(const std::string& period, std::size_t at)
{
    const std::string part = period.substr(at, 2);
    // Non-digit parts throw. The callers check that the length is 8 first, so the two characters
    // exist.
    if (!IsDigits(part)) throw Exception("'" + part + "' is not a valid integer value");
    return std::stoi(part);
}

std::string FirstCaption(const std::string& period, int type)
{
    if (period.size() != 8) return {};
    switch (type) {
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    // Example: "20240301" gives "03月". Types not listed give an empty caption, so their periods
    // share one item with an empty caption.
    case 9: return period.substr(4, 2) + "月";
    case 2: return "第" + period.substr(4, 2) + "季度";
    case 3: return period.substr(4, 2) == "01" ? "上半年" : "下半年";
    default: return {};
    }
}

std::string SecondCaption(const std::string& period, int type)
{
    if (period.size() != 8) return {};
    static const char* const kWeeks[] = {"第一周", "第二周", "第三周", "第四周"};
    switch (type) {
    case 4: return PartNumber(period, 6) == 1 ? "上半月" : "下半月";
    case 5: {
        const int dd = PartNumber(period, 6);
        // Any value other than 1 or 2 is the last ten-day span.
        return dd == 1 ? "上旬" : dd == 2 ? "中旬" : "下旬";
    }
    case 6: {
        const int dd = PartNumber(period, 6);
        // Days outside 1 to 4 map to the fifth week.
        return dd >= 1 && dd <= 4 ? kWeeks[dd - 1] : "第五周";
    }
    case 7: return period.substr(6, 2) + "日";
    case 9: {
        const int dd = PartNumber(period, 6);
        if (dd > 5 || dd < 1) return "26日-月末";
        // Example: dd 3 gives "11日-15日"; 0 or 6 and above give the month's tail.
        return std::to_string(5 * dd - 4) + "日-" + std::to_string(5 * dd) + "日";
    }
    default: return {};
    }
}

TPeriodItem* FindCaption(std::vector<TPeriodItem>& items, const std::string& caption)
{
    // Depth-first: an item is tested before its children, and earlier items before later ones.
    for (TPeriodItem& item : items) {
        if (item.Caption == caption) return &item;
        if (TPeriodItem* below = FindCaption(item.Children, caption)) return below;
    }
    return nullptr;
}

}  // namespace

std::vector<TPeriodItem> BuildPeriodNodes(const std::string& year, const std::vector<std::string>& periods,
                                          int periodType)
{
    // Every period is checked before anything is built. With no periods, nothing throws, even for
    // a malformed year.
    for (const std::string& period : periods)
        if (period.compare(0, 4, year) != 0 || year.size() != 4) throw Exception("报表期的年份不同");
    std::vector<TPeriodItem> items;
    for (const std::string& period : periods) {
        const std::string first = FirstCaption(period, periodType);
        TPeriodItem* top = FindCaption(items, first);
        if (!top) {
            items.push_back({first, {}, {}});
            // The pointer is used only within this iteration, before the next push_back can move
            // the items.
            top = &items.back();
        }
        const std::string second = SecondCaption(period, periodType);
        if (second.empty()) {
            // A type without second-level items stores "yyyymm--" on the first-level item; a
            // repeated month overwrites it with the same value.
            top->Period = period.substr(0, 6) + "--";
        } else {
            // A half-month, ten-day, week or day item opens its own period, not its month's.
            bool known = false;
            for (const TPeriodItem& child : top->Children) known = known || child.Caption == second;
            // A duplicate caption is skipped, so the first period with that caption is kept.
            if (!known) top->Children.push_back({second, period, {}});
        }
    }
    return items;
}

std::optional<int> TaskPeriodType(const std::string& taskFile)
{
    try {
        api::TTask task;
        task.LoadTaskFileOnly(taskFile);
        return task.BbqType;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> TaskYearPeriods(const std::string& taskFile, const std::string& year)
{
    // Unlike TaskPeriodType, a failure to open the task propagates to the caller.
    const std::unique_ptr<api::TTask> task = api::TTask::Open(taskFile, true);
    std::vector<std::string> all, found;
    api::CollectXxbBbqs(*task, all);
    // Blank periods are skipped and duplicates dropped by a linear search, keeping first-seen
    // order.
    for (const std::string& bbq : all)
        if (!lib::Trim(bbq).empty() && bbq.starts_with(year) &&
            std::find(found.begin(), found.end(), bbq) == found.end())
            found.push_back(bbq);
    return found;
}

std::string CheckTaskNode(const std::string& taskFolder)
{
    // The folder is trimmed here; document fields are tested as given, description first.
    return lib::Trim(taskFolder).empty() ? "请先选择关联的任务！" : "";
}

std::string CheckDocumentNode(const std::string& description, const std::string& file)
{
    if (description.empty()) return "描述不能为空！";
    if (file.empty()) return "文件不能为空！";
    return {};
}

}  // namespace qs::shell
