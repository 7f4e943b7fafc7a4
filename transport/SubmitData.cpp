/*
 * Loads and saves the submit wizard's FTP, mail and server settings, and holds the wizard state
 * that turns a task's unit records into packages sent to disk, FTP, mail or a server. The pages
 * run in order: Prepare or FirstNext picks a scope and collects the current period's units.
 * WayNext stores the way. ChoosePeriods builds one unit list per chosen period. A Connect or Find
 * step comes next where the way needs one, then one Submit method. Every Submit method goes
 * through RunPeriods, which makes each period the task's current one, has the driver build its
 * package and restores the period afterwards. The steps share m_currentUnits, the parallel
 * m_periods and m_periodUnits, the overwrite answers and m_closeRequested.
 */
#include "transport/SubmitData.h"

#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "lib/uProgress.h"
#include "packages/CustomSubmit.h"
#include "packages/DefaultSubmit.h"
#include "packages/PackageText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "transport/ContinueUpload.h"
#include "transport/Ftp.h"
#include "transport/NewUploadData.h"
#include "transport/ServerTasks.h"
#include "transport/Smtp.h"
#include "transport/Texts.h"
#include "transport/UnitCheck.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

namespace qs::transport {

namespace {

namespace stdfs = std::filesystem;

// Trims the text and accepts it only when all of it parses as a positive decimal. For example, "
// 2121 " gives 2121, while "21a", "0", "-5" and an overflowing number all give def.
int PortNumber(const std::string& text, int def)
{
    int n = 0;
    const std::string t = lib::Trim(text);
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), n);
    return error == std::errc() && end == t.data() + t.size() && n > 0 ? n : def;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Equal but for the case of ASCII letters.
bool SameAsciiText(std::string_view a, std::string_view b)
{
    // Only 'A'..'Z' are folded; every other byte, including bytes of multi-byte text, must match
    // exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Error boxes get an empty caption; every other icon gets the fixed caption.
void InfoBox(const std::string& text, ui::Icon icon)
{
    ui::MessageBoxRequest request;
    request.text = text;
    request.icon = icon;
    request.caption = icon == ui::Icon::Error ? "" : "信息";
    ui::Port().ShowMessage(request);
}

// Returns null when the task has no xxb report, and opens that report's data table on first use.
// Every caller returns early on null, so code after such a check can rely on GetXxbReport() being
// non-null.
xbase::Table* XxbTable(api::TTask& task)
{
    api::TReport* xxb = task.GetXxbReport();
    if (!xxb) return nullptr;
    if (!task.XxbTable()) xxb->OpenDataTable();
    return task.XxbTable();
}

// The records whose key begins with prefix under the tag (the main index or the tree index).
void CollectPrefix(xbase::Table& table, const char* tag, const std::string& prefix, lib::TIntList& list)
{
    api::TTablePosition keep(table, tag);
    // Seeks the first key that starts with prefix, then steps while the next key still starts with
    // it. Each match's record number is added in index order.
    for (bool found = api::SeekKey(table, prefix); found; found = api::SeekNextKey(table, prefix))
        list.Add(static_cast<std::int32_t>(table.RecNo()));
}

void AddRecordOf(xbase::Table& table, const std::string& bbq, const std::string& id, const std::string& btype,
                 lib::TIntList& list)
{
    // Adds at most one record: the one whose main-index key matches this period, id and type.
    api::TTablePosition keep(table, api::kMainIndexTag);
    if (api::SeekRecordKey(table, bbq, id, btype)) list.Add(static_cast<std::int32_t>(table.RecNo()));
}

// Removes the file when the scope ends (a run's temporary package, also after a failure).
class TTempFile {
public:
    explicit TTempFile(std::string name) : m_name(std::move(name)) {}
    ~TTempFile()
    {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing, also when the package was
        // never written.
        stdfs::remove(m_name, ignored);
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    const std::string& Name() const noexcept { return m_name; }

private:
    std::string m_name;
};

std::string WithExtension(const std::string& path, const std::string& ext)
{
    // With an empty extension the path is left as is. Otherwise "out/a.zip" with ".jmz" gives
    // "out/a.jmz", and "out/a" gives "out/a.jmz".
    if (ext.empty()) return path;
    return stdfs::path(path).replace_extension(ext).string();
}

}  // namespace

// ---- settings ----

TSubmitFtpSettings LoadSubmitFtpSettings(const lib::TStringMap& task, const lib::TStringMap& option)
{
    TSubmitFtpSettings s;
    // A non-empty host in the task map selects every FTP key from the task map. Otherwise the
    // option map is read, where the user and password keys have other names ("ftpusername",
    // "ftppassword").
    if (!task.ReadString("submit.ftphost", "").empty()) {
        s.host = task.ReadString("submit.ftphost", "");
        s.port = task.ReadString("submit.ftpport", "21");
        s.user = task.ReadString("submit.ftpuser", "");
        s.pass = ReadScrambledSecret(task, "submit.ftppass");
        s.savePass = task.ReadBool("submit.ftpsavepass", false);
    } else {
        s.host = option.ReadString("submit.ftphost", "");
        s.port = option.ReadString("submit.ftpport", "21");
        s.user = option.ReadString("submit.ftpusername", "");
        s.pass = ReadScrambledSecret(option, "submit.ftppassword");
        s.savePass = option.ReadBool("submit.ftpsavepass", false);
    }
    // A password that is not to be kept is dropped even when one is stored.
    if (!s.savePass) s.pass.clear();
    // The folder always comes from the task map, "/" by default, whichever map gave the login.
    s.dir = task.ReadString("submit.ftpdir", "/");
    return s;
}

void SaveSubmitFtpSettings(const TSubmitFtpSettings& s, lib::TStringMap& task, lib::TStringMap& option)
{
    // Both maps get the same values; the option map uses its own user and password key names,
    // matching the load above.
    task.WriteString("submit.ftphost", s.host);
    task.WriteString("submit.ftpport", s.port);
    task.WriteString("submit.ftpuser", s.user);
    WriteScrambledSecret(task, "submit.ftppass", s.pass, s.savePass);
    task.WriteBool("submit.ftpsavepass", s.savePass);
    option.WriteString("submit.ftphost", s.host);
    option.WriteString("submit.ftpport", s.port);
    option.WriteBool("submit.ftpsavepass", s.savePass);
    option.WriteString("submit.ftpusername", s.user);
    WriteScrambledSecret(option, "submit.ftppassword", s.pass, s.savePass);
}

TSubmitMailSettings LoadSubmitMailSettings(const lib::TStringMap& task, const lib::TStringMap& option)
{
    // A non-empty host in the task map makes the task map the source of every mail key but one.
    // Otherwise the option map is used.
    const bool fromTask = !task.ReadString("submit.emailhost", "").empty();
    const lib::TStringMap& map = fromTask ? task : option;
    TSubmitMailSettings s;
    s.host = map.ReadString("submit.emailhost", "");
    s.port = map.ReadString("submit.emailport", "25");
    s.user = map.ReadString("submit.emailuser", "");
    s.savePass = map.ReadBool("submit.emailsavepass", false);
    // The stored password is read only when it is to be kept.
    s.pass = s.savePass ? ReadScrambledSecret(map, "submit.emailpass") : std::string();
    s.needVerify = map.ReadBool("submit.emailneedverify", false);
    s.sendTo = map.ReadString("submit.emailsendto", "");
    // A task map without a recipient falls back to the option map's recipient.
    if (fromTask && s.sendTo.empty()) s.sendTo = option.ReadString("submit.emailsendto", "");
    return s;
}

void SaveSubmitMailSettings(const TSubmitMailSettings& s, lib::TStringMap& task, lib::TStringMap& option)
{
    // Writes identical keys and values to both maps.
    for (lib::TStringMap* map : {&task, &option}) {
        map->WriteString("submit.emailhost", s.host);
        map->WriteString("submit.emailport", s.port);
        map->WriteString("submit.emailuser", s.user);
        WriteScrambledSecret(*map, "submit.emailpass", s.pass, s.savePass);
        map->WriteBool("submit.emailsavepass", s.savePass);
        map->WriteBool("submit.emailneedverify", s.needVerify);
        map->WriteString("submit.emailsendto", s.sendTo);
    }
}

TSubmitServerSettings LoadSubmitServerSettings(const lib::TStringMap& task, const lib::TStringMap& option,
                                               const std::string& ownUnit)
{
    // Only the URL and SSL flag follow the task-or-option choice; the login keys below are always
    // read from the task map.
    const bool fromTask = !task.ReadString("submit.jvserverurl", "").empty();
    const lib::TStringMap& map = fromTask ? task : option;
    TSubmitServerSettings s;
    s.url = map.ReadString("submit.jvserverurl", "");
    s.ssl = map.ReadBool("submit.jvserverssl", false);
    s.savePass = task.ReadBool("submit.serversavepass", false);
    s.user = task.ReadString("submit.serveruser", "");
    // With no stored user, the caller's own unit code is proposed.
    if (s.user.empty()) s.user = ownUnit;
    if (s.savePass) s.pass = ReadScrambledSecret(task, "submit.serverpass");
    return s;
}

void SaveSubmitServerUrl(const TSubmitServerSettings& s, lib::TStringMap& task, lib::TStringMap& option)
{
    // Writes the URL and SSL flag to both maps; the login goes through SaveSubmitServerLogin
    // instead.
    for (lib::TStringMap* map : {&option, &task}) {
        map->WriteString("submit.jvserverurl", s.url);
        map->WriteBool("submit.jvserverssl", s.ssl);
    }
}

void SaveSubmitServerLogin(const TSubmitServerSettings& s, lib::TStringMap& task)
{
    // The login is kept per task only, never in the option map.
    task.WriteString("submit.serveruser", s.user);
    task.WriteBool("submit.serversavepass", s.savePass);
    WriteScrambledSecret(task, "submit.serverpass", s.pass, s.savePass);
}

std::vector<std::string> LoadServerUrlList(const lib::TStringMap& option)
{
    std::vector<std::string> urls;
    // Reads slots url1 to url10 and stops at the first empty one, so entries after a gap are not
    // returned.
    for (int i = 1; i <= 10; ++i) {
        std::string url = option.ReadString("connection.server.url" + std::to_string(i), "");
        if (url.empty()) break;
        urls.push_back(std::move(url));
    }
    return urls;
}

void SaveServerUrlList(const std::string& url, lib::TStringMap& option)
{
    std::vector<std::string> urls = LoadServerUrlList(option);
    // A new URL goes to the front, while a URL already listed keeps its place.
    if (std::find(urls.begin(), urls.end(), url) == urls.end()) urls.insert(urls.begin(), url);
    // Only the first ten are written back. With ten stored and a new one added, the new URL lands
    // in slot 1, old slots 1..9 move to 2..10 and the old tenth is not written again.
    for (std::size_t i = 0; i < urls.size() && i < 10; ++i)
        option.WriteString("connection.server.url" + std::to_string(i + 1), urls[i]);
}

std::string SubmitSenderAddress(const std::string& account, const std::string& host)
{
    // An account that already holds '@' is taken as the full address.
    if (account.find('@') != std::string::npos) return account;
    const std::string lower = enc::AsciiLower(lib::Trim(host));
    const std::size_t at = lower.find("smtp.");
    return account + "@" + (at == std::string::npos ? lower : lower.substr(at + 5));
}

// ---- the wizard's state ----

TUpLoadData::TUpLoadData(api::TTask& task)
    : m_task(task),
      m_driver(lib::TMyInterfacedObject::Create<packages::uDefaultSubmit::TDefaultCustomSubmit>()),
      m_server(std::make_unique<TRpServer>())
{
    // The driver's filter passes three leading strings that are ignored; only report, cell, index
    // and value reach FilterPackageValue.
    m_driver->SetValueFilter([this](const std::string&, const std::string&, const std::string&,
                                    const std::string& report, const std::string& cell, int index,
                                    std::string& value) { FilterPackageValue(report, cell, index, value); });
    // The driver is handed the task again after every change of its current period
    // (ProposeFileName, RunPeriods), so the driver works on the period that is current.
    m_driver->SetTask(m_task.GetNetTaskIntf());
}

TUpLoadData::~TUpLoadData()
{
    // Errors while closing are swallowed so the destructor never throws.
    try {
        if (m_ftp && m_ftp->Connected()) m_ftp->Disconnect();
    } catch (const std::exception&) {
        // Leaving the wizard: a connection that cannot be closed cleanly is dropped.
    }
}

lib::TStringMap& TUpLoadData::UseInf() { return m_task.GetUseInfMap(); }

std::string TUpLoadData::Caption(const std::string& period) const { return m_task.BbqToCaption(period); }

// Hint and Log do nothing when no progress object is set.
void TUpLoadData::Hint(const std::string& text)
{
    if (m_progress) m_progress->SetHint(text);
}

void TUpLoadData::Log(const std::string& text)
{
    if (m_progress) m_progress->AddMessage(text);
}

// Returns PassFirst when the scope page can be skipped, Cancelled when the user cancels, or First
// when the user must pick a scope. On the skipping paths FirstNext has already run, so its
// exceptions (no units) propagate from here.
TUpLoadData::TPrepared TUpLoadData::Prepare(int treeSelected, bool treeShown)
{
    scope = m_task.GetUpLoadOption();
    // In balance mode a Yes submits only the unit itself; a No falls through to the checks below.
    if (m_task.BalanceMode != 0) {
        ui::MessageBoxRequest ask;
        ask.caption = texts::kSubmitConfirmCaption;
        ask.text = texts::kSubmitRoundedAsk;
        ask.icon = ui::Icon::Question;
        ask.buttons = ui::Buttons::YesNo;
        if (ui::Port().ShowMessage(ask) == ui::Answer::Yes) {
            firstPassed = true;
            FirstNext(packages::kUpLocalNode);
            return TPrepared::PassFirst;
        }
    }
    // Asks only when more than one unit is selected in the tree, or exactly one while the tree is
    // shown, and the stored scope is 1..3. For example, treeSelected 1 with treeShown false asks
    // nothing.
    if ((treeSelected > 1 || (treeSelected > 0 && treeShown)) && scope >= 1 && scope <= 3) {
        static const char* const kScopes[] = {texts::kTreeScope1, texts::kTreeScope2, texts::kTreeScope3};
        // The range check above keeps scope - 1 within the three texts.
        const std::string s = kScopes[scope - 1];
        ui::MessageBoxRequest ask;
        ask.caption = texts::kSubmitConfirmCaption;
        ask.text = std::string(texts::kTreeAskHead) + std::to_string(treeSelected) + texts::kTreeAskMiddle +
                   s + texts::kTreeAskTail + texts::kTreeAskYes + s + texts::kTreeAskCancel;
        ask.icon = ui::Icon::Question;
        ask.buttons = ui::Buttons::YesNoCancel;
        ask.topmost = true;
        const ui::Answer answer = ui::Port().ShowMessage(ask);
        // No falls through to the stored scope; only Cancel leaves.
        if (answer == ui::Answer::Cancel) return TPrepared::Cancelled;
        if (answer == ui::Answer::Yes) {
            firstPassed = true;
            FirstNext(packages::kUpSelected);
            return TPrepared::PassFirst;
        }
    }
    // A task option of 0 falls back to the scope last chosen on the page.
    if (scope == 0) scope = UseInf().ReadInteger("submit.userscope", 0);
    bool pass = false;
    // The driver can change the scope and decide that the page is skipped.
    m_driver->AdjustUserScope(scope, pass);
    // Register type 1 forces the selected-units scope, and any out-of-range value also becomes
    // that scope.
    if (m_task.RegInfo && m_task.RegInfo->RegisterType == 1) scope = packages::kUpSelected;
    if (scope < 1 || scope > 3) scope = packages::kUpSelected;
    if (pass) {
        firstPassed = true;
        // Register type 1 gets no scope choice.
        scopeChoosable = !m_task.RegInfo || m_task.RegInfo->RegisterType != 1;
        FirstNext(scope);
        return TPrepared::PassFirst;
    }
    return TPrepared::First;
}

std::vector<std::string> TUpLoadData::CurrentUnitNames() const
{
    std::vector<std::string> names;
    xbase::Table* table = XxbTable(m_task);
    if (!table) return names;
    api::TTablePosition keep(*table);
    // Records that cannot be reached are skipped, so there can be fewer names than current units.
    for (std::int32_t i = 0; i < m_currentUnits.Count(); ++i)
        if (api::DbfGoRecord(*table, m_currentUnits.Get(i)) > 0 && !table->Eof())
            names.push_back(api::RecGetUserid(*table) + " " + api::RecGetUsername(*table));
    return names;
}

// Validates the scope (1..4), stores it, collects the current period's units and hands scope and
// units to the driver. It then reads the stored way and returns the driver's pass flag from
// AdjustWay.
bool TUpLoadData::FirstNext(int checkedScope)
{
    if (checkedScope < 1 || checkedScope > 4) throw Exception(texts::kChooseScope);
    scope = checkedScope;
    UseInf().WriteInteger("submit.userscope", scope);
    m_currentUnits.Clear();
    CollectSubmitUnits(m_currentUnits, scope);
    if (m_currentUnits.Count() == 0)
        throw Exception(scope == packages::kUpLocalNode ? texts::kSummariseFirst : texts::kNothingToSubmit);
    // Only the all-units scope gets the pre-upload unit check.
    if (scope == packages::kUpAll) CheckUnitsBeforeUpload(m_task);
    m_driver->SetUpLoadOption(scope);
    m_driver->SetSubmitUsers(m_currentUnits);
    way = UseInf().ReadInteger("submit.way", 0);
    bool pass = false;
    m_driver->AdjustWay(way, pass);
    return pass;
}

void TUpLoadData::CollectSubmitUnits(lib::TIntList& list, int unitScope)
{
    xbase::Table* table = XxbTable(m_task);
    if (!table) return;
    const std::string& bbq = m_task.CurrentBbq;
    // Balance mode ignores the scope and takes only the current unit's record.
    if (m_task.BalanceMode != 0) {
        AddRecordOf(*table, bbq, m_task.CurrentUserid, m_task.CurrentBtype, list);
        return;
    }
    const std::string own = m_task.RegInfo ? m_task.RegInfo->UserId : std::string();
    // Without registration info the own id is empty and the type is "9".
    const std::string ownKind = m_task.RegInfo ? m_task.RegInfo->GetRegisterTypeText() : std::string("9");
    switch (unitScope) {
    case packages::kUpLocalNode: AddRecordOf(*table, bbq, own, ownKind, list); break;
    case packages::kUpLocalAndDirectSubNode:
        // The tree index keyed by period plus the own padded id gives the direct sub-units, then
        // the own summary record of type "9" is added.
        CollectPrefix(*table, api::kTreeIndexTag, api::PadBbq(bbq) + api::PadUpid(own), list);
        AddRecordOf(*table, bbq, own, "9", list);
        break;
    case packages::kUpAll:
    case packages::kUpSelected: {
        const bool all = unitScope == packages::kUpAll;
        // A selectedUnits callback, when set, supplies the record numbers and is told whether all
        // units are wanted. Without it, "all" means every record of the period and "selected"
        // means the current unit.
        if (selectedUnits) {
            for (int rec : selectedUnits(all)) list.Add(rec);
        } else if (all) {
            CollectPrefix(*table, api::kMainIndexTag, api::PadBbq(bbq), list);
        } else {
            AddRecordOf(*table, bbq, m_task.CurrentUserid, m_task.CurrentBtype, list);
        }
        break;
    }
    // Any other scope value raises the choose-scope message.
    default: throw Exception(texts::kChooseScope);
    }
}

bool TUpLoadData::IsWayEnabled(int wayIndex) { return m_driver->IsWayEnabled(wayIndex); }

void TUpLoadData::WayNext(int checkedWay)
{
    // A negative index (nothing checked) means FTP.
    way = checkedWay < 0 ? packages::kWayFtp : checkedWay;
    UseInf().WriteInteger("submit.way", way);
}

std::vector<TUpLoadData::TPeriodRow> TUpLoadData::PeriodRows() const
{
    std::vector<TPeriodRow> rows;
    for (const std::string& code : m_task.BbqList)
        rows.push_back({code, Caption(code), code == m_task.CurrentBbq});
    return rows;
}

bool TUpLoadData::AskIgnore(const std::string& text, bool& ask, bool& answer)
{
    // When the question was turned off, the stored answer is returned without showing anything.
    if (!ask) return answer;
    ui::ChoiceRequest request;
    request.caption = texts::kSubmitConfirmCaption;
    request.text = text;
    request.checkTexts = {texts::kDontAskAgainLong};
    request.buttonTexts = {"忽略", "取消"};
    const int reply = ui::Port().ShowChoice(request);
    // The check-box bits are masked off to get the button. 1 is ignore (true), 2 is cancel, and
    // any other reply gives false.
    const int button = reply & ~(ui::kChoiceCheck1 | ui::kChoiceCheck2);
    // Cancel throws an exception with no text, which stops the whole step.
    if (button == 2) throw Exception("");
    answer = button == 1;
    // Ticking the box stops further questions, and later calls reuse this answer.
    if (reply & ui::kChoiceCheck1) ask = false;
    return answer;
}

// Builds, for each chosen period, the records to submit, kept in m_periods and m_periodUnits at
// the same index. It may ask the user and throws on cancel.
void TUpLoadData::BuildPeriodUnitLists(const std::vector<std::string>& periods)
{
    m_periods.clear();
    m_periodUnits.clear();
    // With no current units or no table both lists stay empty, so later runs submit nothing.
    if (m_currentUnits.Count() == 0) return;
    xbase::Table* table = XxbTable(m_task);
    if (!table) return;
    api::TTablePosition keep(*table);
    const std::string own = m_task.RegInfo ? m_task.RegInfo->UserId : std::string();
    const std::string ownKind = m_task.RegInfo ? m_task.RegInfo->GetRegisterTypeText() : std::string("9");
    for (const std::string& p : periods) {
        auto list = std::make_unique<lib::TIntList>();
        // The current period reuses the units already collected.
        if (p == m_task.CurrentBbq) {
            list->AddList(m_currentUnits);
        } else if (scope == packages::kUpLocalNode) {
            AddRecordOf(*table, p, own, ownKind, *list);
            // Here the answer is not used: the list is empty anyway, and only a cancel stops.
            if (list->Count() == 0)
                AskIgnore(Caption(p) + texts::kNotSummarisedAsk, askNotSummarised, notSummarisedAnswer);
        } else if (scope == packages::kUpLocalAndDirectSubNode) {
            CollectPrefix(*table, api::kTreeIndexTag, api::PadBbq(p) + api::PadUpid(own), *list);
            AddRecordOf(*table, p, own, "9", *list);
            if (list->Count() == 0) AskIgnore(Caption(p) + texts::kNoDataAsk, askNoData, noDataAnswer);
        } else if (scope == packages::kUpAll) {
            CollectPrefix(*table, api::kMainIndexTag, api::PadBbq(p), *list);
            lib::TIntList summary;
            AddRecordOf(*table, p, own, "9", summary);
            if (summary.Count() == 0 &&
                AskIgnore(Caption(p) + texts::kNotSummarisedAsk, askNotSummarised, notSummarisedAnswer))
                list->Clear();
        } else {
            for (std::int32_t i = 0; i < m_currentUnits.Count(); ++i) {
                // Each current unit's id and type, read from its current-period record, are looked
                // up again in period p; a unit whose record cannot be reached throws.
                if (api::DbfGoRecord(*table, m_currentUnits.Get(i)) < 0 || table->Eof())
                    throw Exception(texts::kUnitNotFound);
                AddRecordOf(*table, p, api::RecGetUserid(*table), lib::Trim(api::RecGetBtype(*table)), *list);
            }
        }
        // Periods with empty lists are still kept so indexes stay aligned.
        m_periods.push_back(p);
        m_periodUnits.push_back(std::move(list));
    }
}

void TUpLoadData::ChoosePeriods(const std::vector<std::string>& periods, int checkedWay)
{
    // Periods are checked and their lists built, which may ask questions, before the way index
    // (0..3) is checked.
    if (periods.empty()) throw Exception(texts::kChoosePeriods);
    BuildPeriodUnitLists(periods);
    if (checkedWay < 0 || checkedWay > 3) throw Exception(texts::kChooseWay);
    way = checkedWay;
    // The FTP or SMTP client is created only for its way and kept across repeated calls.
    if (way == packages::kWayFtp && !m_ftp) m_ftp = std::make_unique<TFTP>();
    if (way == packages::kWayMail && !m_smtp) m_smtp = std::make_unique<TSMTP>();
    std::string name;
    bool fixed = false;
    // The first period's proposed name sets the package extension. "a.jmz" gives ".jmz", and a
    // name without an extension gives "", which leaves later names unchanged.
    ProposeFileName(periods.front(), name, fixed);
    m_packageExt = stdfs::path(name).extension().string();
    UseInf().WriteInteger("submit.way", way);
    m_driver->Way = static_cast<std::uint8_t>(way);
}

void TUpLoadData::ProposeFileName(const std::string& period, std::string& name, bool& fixed)
{
    // Switches the task to period so the driver names that period's package, then restores the
    // previous period, also before rethrowing.
    const std::string saved = m_task.CurrentBbq;
    m_task.SetCurrentBbq(period);
    try {
        m_driver->SetTask(m_task.GetNetTaskIntf());
        m_driver->ProposeFileName(name, fixed);
    } catch (...) {
        m_task.SetCurrentBbq(saved);
        throw;
    }
    m_task.SetCurrentBbq(saved);
    m_driver->SetTask(m_task.GetNetTaskIntf());
}

void TUpLoadData::GetPackageFormat(int& format, bool& fixed) { m_driver->GetPackageFormat(format, fixed); }

std::string TUpLoadData::InitialDiskPath(const std::string& submitDir, bool& fixed)
{
    fixed = false;
    // The folder always ends in "/", for example "D:/out" becomes "D:/out/".
    const std::string dir = lib::EnsureSuffix(submitDir, "/");
    // Several periods (or none) return only the folder; each package is named later.
    if (m_periods.size() != 1) return dir;
    std::string name;
    ProposeFileName(m_periods.front(), name, fixed);
    m_packageExt = stdfs::path(name).extension().string();
    return fs::SafeJoinName(dir, name);
}

bool TUpLoadData::OverwriteAllOffered() const
{
    // Offered only for an Sd task registered with type "9".
    return m_task.IsSdTask() && m_task.RegInfo && m_task.RegInfo->GetRegisterTypeText() == "9";
}

std::string TUpLoadData::OverwriteAllCaption() const
{
    // With one period the text is filled with own code, own name and the period's caption.
    if (m_periods.size() != 1) return texts::kOverwriteAllSeveral;
    const std::string code = m_task.RegInfo ? m_task.RegInfo->UserId : std::string();
    const std::string name = m_task.RegInfo ? m_task.RegInfo->UserName : std::string();
    return packages::FillIn(texts::kOverwriteAllOne, {code, name, Caption(m_periods.front())});
}

void TUpLoadData::FilterPackageValue(const std::string& reportName, const std::string& cellName, int index,
                                     std::string& value) const
{
    // An empty backup-user cell name turns the filter off, even when a backup-date cell is named.
    if (m_task.BackUserCell.empty()) return;
    // Called for every value of a package: the cell's name is looked at first, without copies.
    const auto isBackupCell = [this](std::string_view name) {
        return !name.empty() &&
               (SameAsciiText(name, m_task.BackUserCell) ||
                (!m_task.BackupDateCell.empty() && SameAsciiText(name, m_task.BackupDateCell)));
    };
    // When the driver gives a cell name, that name decides and the index is not looked at.
    if (!cellName.empty()) {
        if (isBackupCell(cellName) && m_task.IsXxbName(reportName)) value.clear();
        return;
    }
    // Without a name, index -1 means no cell to match, and only the xxb report is filtered.
    if (index == -1 || !m_task.IsXxbName(reportName)) return;
    const api::TReport* xxb = m_task.GetXxbReport();
    // An index outside the report's data cells leaves the value.
    if (!xxb || index < 0 || static_cast<std::size_t>(index) >= xxb->DataCells.size()) return;
    const api::TDataCell* cell = xxb->DataCells[static_cast<std::size_t>(index)];
    // The cell's main cell name is matched; a match clears the value so it is sent empty.
    if (cell && cell->MainCell && isBackupCell(cell->MainCell->GetName())) value.clear();
}

// ---- the runs ----

bool TUpLoadData::AskOverwrite(const std::string& fileName)
{
    // When turned off for this run, the last answer is reused; each Submit method sets
    // askOverwrite again.
    if (!askOverwrite) return overwriteAnswer;
    ui::ChoiceRequest request;
    request.caption = texts::kSubmitConfirmCaption;
    request.text = std::string(texts::kOverwriteAskHead) + fileName + texts::kOverwriteAskTail;
    request.checkTexts = {texts::kDontAskAgainLong};
    request.buttonTexts = {"是", "否"};
    const int reply = ui::Port().ShowChoice(request);
    // Only button 1 (yes) allows the overwrite.
    overwriteAnswer = (reply & ~(ui::kChoiceCheck1 | ui::kChoiceCheck2)) == 1;
    if (reply & ui::kChoiceCheck1) askOverwrite = false;
    return overwriteAnswer;
}

// Runs perPeriod once for each chosen period that has units. It passes the index into m_periods
// and m_periodUnits, which BuildPeriodUnitLists keeps the same length.
void TUpLoadData::RunPeriods(const std::function<void(std::size_t, const lib::TIntList&)>& perPeriod)
{
    const std::string saved = m_task.CurrentBbq;
    // m_busy marks a run; restore clears it and switches back to the saved period only when it
    // changed.
    m_busy = true;
    const auto restore = [&] {
        m_busy = false;
        if (m_task.CurrentBbq != saved) {
            m_task.SetCurrentBbq(saved);
            m_driver->SetTask(m_task.GetNetTaskIntf());
        }
    };
    try {
        for (std::size_t i = 0; i < m_periods.size(); ++i) {
            const std::string& p = m_periods[i];
            Hint(packages::FillIn(texts::kProcessingPeriod, {Caption(p)}));
            // The period is made current and the driver handed the task again before each package,
            // so proposed names and packages belong to that period.
            m_task.SetCurrentBbq(p);
            m_driver->SetTask(m_task.GetNetTaskIntf());
            const lib::TIntList& units = *m_periodUnits[i];
            if (units.Count() == 0) {
                // A period without units is logged and skipped, not treated as an error.
                Log(texts::kNoUnitsInPeriodHead + Caption(p) + texts::kNoUnitsInPeriodTail);
                continue;
            }
            perPeriod(i, units);
        }
    } catch (...) {
        // The restore runs on failure as well before rethrowing, so the task does not stay on
        // another period.
        restore();
        throw;
    }
    restore();
}

void TUpLoadData::MakePackage(const lib::TIntList& units, const std::string& file)
{
    // Scope and units are set on the driver for each package, because the unit list differs per
    // period.
    m_driver->SetUpLoadOption(scope);
    m_driver->SetSubmitUsers(units);
    try {
        if (!m_driver->MakePackage(units, lib::TIntfPtr<lib::IProgress>(m_progress), file))
            throw Exception(texts::kPackingFailed);
    } catch (const std::exception& e) {
        // A stop message inside the error marks the run to close, so later transfers see it
        // through CancelAsked.
        if (Contains(e.what(), texts::kSubmitStopped)) m_closeRequested = true;
        throw;
    }
}

// Dereferences m_progress without a check, so every caller tests m_progress first.
bool TUpLoadData::CancelAsked()
{
    // Called from inside a transfer: the cancel is taken here and the transfer told to stop.
    try {
        // Lets window events run; CheckCancel throws ECancelException when the user cancelled, and
        // this is returned as true.
        m_progress->ProcessMessages();
        m_progress->CheckCancel();
    } catch (const lib::ECancelException&) {
        return true;
    }
    // Without a fresh cancel, an earlier stop still counts, so it keeps later transfers stopped.
    return m_closeRequested;
}

void TUpLoadData::Finish()
{
    if (!m_progress) return;
    // Puts the bar at full and shows the hint to press finish.
    m_progress->SetRange(0, 100, 1, 0);
    m_progress->SetPosition(100, 0);
    m_progress->SetHint(texts::kClickFinish);
}

bool TUpLoadData::SubmitToDisk(const std::string& pathField)
{
    std::string path = lib::Trim(pathField);
    if (path.empty()) {
        // An empty path leaves the page with a message and false, without throwing.
        InfoBox(texts::kChoosePackagePath, ui::Icon::Information);
        return false;
    }
    const bool several = m_periods.size() >= 2;
    // With several periods the path is the folder itself. With one it is a file, and its parent is
    // the folder: "D:/out/a.jmz" gives "D:/out", and a bare "a.jmz" gives an empty folder, which
    // is not created.
    const std::string folder = several ? path : stdfs::path(path).parent_path().string();
    // A missing folder is created with its parents, and a failure throws with the folder's name.
    if (!folder.empty() && !fs::FolderExists(folder) && !lib::ForceDirs(folder))
        throw Exception(texts::kCannotMakeFolder + folder);
    if (!several) {
        if (!lib::IsValidFileName(stdfs::path(path).filename().string())) {
            InfoBox("\"" + path + "\"" + texts::kNotValidFileName, ui::Icon::Information);
            return false;
        }
        // A single file always gets the package's extension, whatever the user typed.
        path = WithExtension(path, m_packageExt);
    }
    askOverwrite = true;
    // The driver gets "OverwriteAll=true" only when the option is ticked; otherwise an empty
    // option.
    m_driver->SetExtraOption(overwriteAll ? "OverwriteAll=true" : "");
    if (m_progress) m_progress->SetCaption(texts::kPackingFiles);
    RunPeriods([&](std::size_t i, const lib::TIntList& units) {
        std::string file = path;
        if (several) {
            std::string name;
            bool fixed = false;
            // RunPeriods has already made this period current, so each proposed name is that
            // period's.
            m_driver->ProposeFileName(name, fixed);
            file = fs::SafeJoinName(folder, name);
        }
        (void)i;
        // When the user declines to overwrite, only this period is skipped; the run goes on.
        if (fs::FileExists(file) && !AskOverwrite(file)) return;
        if (m_progress) m_progress->SetPosition(0, 0);
        MakePackage(units, file);
    });
    if (m_progress) m_progress->SetCaption(texts::kSubmitDone);
    Finish();
    return true;
}

// Takes the settings by value, so defaulting the user to "anonymous" does not touch the caller's
// copy.
void TUpLoadData::ConnectFtp(TSubmitFtpSettings settings)
{
    if (lib::Trim(settings.host).empty()) throw Exception(texts::kFtpHostEmpty);
    if (lib::Trim(settings.port).empty()) throw Exception(texts::kFtpPortEmpty);
    if (settings.user.empty()) settings.user = "anonymous";
    if (!m_ftp) m_ftp = std::make_unique<TFTP>();
    try {
        // Any open connection is closed before the new login.
        if (m_ftp->Connected()) m_ftp->Disconnect();
        m_ftp->host = lib::Trim(settings.host);
        // A port that is no positive number falls back to 21.
        m_ftp->port = PortNumber(settings.port, 21);
        m_ftp->user = settings.user;
        m_ftp->password = settings.pass;
        if (pump) m_ftp->pump = pump;
        m_ftp->Connect();
        // Settings are saved only after a successful connect.
        SaveSubmitFtpSettings(settings, UseInf(), lib::OptionConfig());
    } catch (const std::exception&) {
        // Any failure here, saving included, is reported as the same not-ready message, and its
        // own text is dropped.
        throw Exception(texts::kFtpNotReady);
    }
}

bool TUpLoadData::SubmitToFtp(const std::string& folderField, const std::string& fileField)
{
    const std::string folder = lib::Trim(folderField);
    const std::string fileName = lib::Trim(fileField);
    const bool several = m_periods.size() >= 2;
    if (folder.empty()) throw Exception(texts::kChooseFtpDir);
    // One period needs a typed name; with several, names are proposed per period.
    if (!several && fileName.empty()) throw Exception(texts::kEnterFileName);
    // Needs a client already connected by ConnectFtp.
    if (!m_ftp || !m_ftp->Connected()) throw Exception(texts::kFtpNotReady);
    // The folder is stored as typed, untrimmed.
    UseInf().WriteString("submit.ftpdir", folderField);
    askOverwrite = true;
    m_driver->SetExtraOption(overwriteAll ? "OverwriteAll=true" : "");
    m_ftp->OnWork = [this](TFTP& ftp, std::int64_t done, std::int64_t) {
        if (!m_progress) return;
        // SetPosition takes an int, so the byte count is capped at INT32_MAX.
        m_progress->SetPosition(static_cast<int>(std::min<std::int64_t>(done, INT32_MAX)), 0);
        // A cancel seen during a transfer stops it and marks the run, so the upload error below
        // becomes "cancel".
        if (CancelAsked()) {
            ftp.Cancel();
            m_closeRequested = true;
        }
    };
    const std::string remoteDir = lib::EnsureSuffix(folder, "/");
    RunPeriods([&](std::size_t, const lib::TIntList& units) {
        if (m_progress) {
            m_progress->SetRange(0, 100, 1, 0);
            m_progress->SetPosition(0, 0);
        }
        // Each period gets its own temporary package, removed when the period ends or fails.
        TTempFile temp(lib::NewTempFileName(".tmp"));
        std::string name = WithExtension(fileName, m_packageExt);
        if (several) {
            bool fixed = false;
            // With several periods the proposed name replaces the typed one.
            m_driver->ProposeFileName(name, fixed);
        }
        // When the user declines to overwrite an existing remote file, that period is skipped
        // before any package is made.
        if (m_ftp->FileExists(remoteDir, name) && !AskOverwrite(remoteDir + name)) return;
        MakePackage(units, temp.Name());
        if (m_progress) m_progress->SetCaption(texts::kUploadingToFtp);
        try {
            m_ftp->Upload(temp.Name(), remoteDir + name);
        } catch (const std::exception& e) {
            // A cancelled upload raises plain "cancel"; other failures add the cause to the
            // upload-failed text.
            if (m_closeRequested) throw Exception("cancel");
            throw Exception(texts::kFtpUploadFailed + std::string(e.what()));
        }
    });
    // The connection is closed only after every period succeeded; on failure it stays open.
    m_ftp->Disconnect();
    if (m_progress) m_progress->SetCaption(texts::kSubmitDone);
    Finish();
    return true;
}

void TUpLoadData::ConnectSmtp(const TSubmitMailSettings& settings)
{
    if (lib::Trim(settings.host).empty()) throw Exception(texts::kSmtpHostEmpty);
    if (lib::Trim(settings.port).empty()) throw Exception(texts::kSmtpPortEmpty);
    if (lib::Trim(settings.user).empty()) throw Exception(texts::kAccountEmpty);
    // A password is required only when the server needs a login.
    if (settings.needVerify && settings.pass.empty()) throw Exception(texts::kPasswordEmpty);
    if (!m_smtp) m_smtp = std::make_unique<TSMTP>();
    m_mail = settings;
    m_smtp->host = lib::Trim(settings.host);
    m_smtp->user = settings.user;
    m_smtp->port = PortNumber(settings.port, 25);
    m_smtp->password = settings.pass;
    // The server is first reached without an account, so that a wrong address and a wrong account are
    // told apart.
    m_smtp->needAuth = false;
    try {
        m_smtp->Connect();
    } catch (const std::exception&) {
        throw Exception(texts::kSmtpConnectWrong);
    }
    // With a login required, a second connect with the account follows, and its failure gives the
    // authentication message.
    if (settings.needVerify) {
        m_smtp->needAuth = true;
        try {
            m_smtp->Connect();
        } catch (const std::exception&) {
            throw Exception(texts::kSmtpAuthWrong);
        }
    }
    // Only host and port are saved here; the other mail settings are saved after a successful
    // send.
    for (lib::TStringMap* map : {&UseInf(), &lib::OptionConfig()}) {
        map->WriteString("submit.emailhost", settings.host);
        map->WriteString("submit.emailport", settings.port);
    }
}

bool TUpLoadData::SubmitByMail(const std::string& recipientField)
{
    const std::string recipient = lib::Trim(recipientField);
    if (recipient.empty()) {
        InfoBox(texts::kMailboxEmpty, ui::Icon::Information);
        return false;
    }
    // Needs the client made by ChoosePeriods or ConnectSmtp; m_mail, used for the sender, comes
    // from ConnectSmtp.
    if (!m_smtp) throw Exception(texts::kSmtpConnectWrong);
    askOverwrite = true;
    m_driver->SetExtraOption(overwriteAll ? "OverwriteAll=true" : "");
    // One temporary file serves every period, rewritten per package and removed when the method
    // ends.
    TTempFile temp(lib::NewTempFileName(".tmp"));
    m_smtp->OnProgress = [this](int percent) {
        if (m_progress) m_progress->SetPosition(percent, 0);
    };
    // The window's cancel is seen while the message goes, also while a slow server takes nothing.
    m_smtp->SetPump([this] {
        if (m_progress && CancelAsked()) {
            m_smtp->Cancel();
            m_closeRequested = true;
        }
    });
    RunPeriods([&](std::size_t, const lib::TIntList& units) {
        if (m_progress) {
            m_progress->SetRange(0, 100, 1, 0);
            m_progress->SetPosition(0, 0);
        }
        std::string name;
        bool fixed = false;
        // The proposed name of the current period is the attachment's name and the mail's subject.
        m_driver->ProposeFileName(name, fixed);
        MakePackage(units, temp.Name());
        if (m_progress) {
            m_progress->SetPosition(0, 0);
            m_progress->SetCaption(texts::kSendingToSmtp);
        }
        TMailMessage message;
        message.fromAddress = SubmitSenderAddress(m_mail.user, m_mail.host);
        message.subject = name + texts::kMailSubjectTail;
        // The body carries three lines: caption, Guid and MainVersion. Without registration info
        // the last two are empty.
        message.body = "caption:" + m_task.Caption + "\r\n" +
                       "Guid:" + (m_task.RegInfo ? m_task.RegInfo->Guid : std::string()) + "\r\n" +
                       "MainVersion:" + (m_task.RegInfo ? m_task.RegInfo->MajorVersion : std::string());
        message.to = {recipient};
        message.attachments = {TMailAttachment{temp.Name(), name}};
        try {
            m_smtp->Send(message);
        } catch (const std::exception&) {
            // A send that failed after a cancel raises plain "cancel"; other errors pass on
            // unchanged.
            if (m_closeRequested) throw Exception("cancel");
            throw;
        }
    });
    // The recipient and the mail settings are saved only when every period was sent.
    m_mail.sendTo = recipient;
    lib::OptionConfig().WriteString("submit.emailsendto", recipient);
    UseInf().WriteString("submit.emailsendto", recipient);
    if (m_progress) m_progress->SetCaption(texts::kSubmitDone);
    Log(texts::kSubmitDone);
    Finish();
    SaveSubmitMailSettings(m_mail, UseInf(), lib::OptionConfig());
    return true;
}

void TUpLoadData::FindServerTask(const TSubmitServerSettings& settings)
{
    const std::string url = lib::Trim(settings.url);
    if (url.empty()) throw Exception(texts::kEnterServerUrl);
    // The server is asked for the task by its registration Guid and structure hash.
    m_server->SetServerUrl(url);
    m_server->SetUseSsl(settings.ssl);
    const std::string guid = m_task.RegInfo ? m_task.RegInfo->Guid : std::string();
    const std::string hash = m_task.CalcStructureHash();
    if (!m_server->FindTask(guid, hash, false, m_serverTask)) throw Exception(texts::kTaskNotOnServer);
    // The resume key is set from Guid and hash even when the task is then refused as out of date.
    m_resumeKey = MakeTaskId(guid, hash);
    if (m_serverTask.outofdate) throw Exception(texts::kTaskOutOfDate);
    TSubmitServerSettings stored = settings;
    stored.url = url;
    // The URL is saved, and put into the recent list, only once the task was found and is current.
    SaveSubmitServerUrl(stored, UseInf(), lib::OptionConfig());
    SaveServerUrlList(url, lib::OptionConfig());
}

bool TUpLoadData::SubmitToServer(const std::string& unitCode, const std::string& password, bool savePass,
                                 bool saveToServerOnly)
{
    const std::string code = lib::Trim(unitCode);
    // An empty unit code shows an error and returns false, leaving the page.
    if (code.empty()) {
        InfoBox(texts::kEnterUnitCode, ui::Icon::Error);
        return false;
    }
    bool loggedIn = false;
    try {
        loggedIn = m_server->LoginTask(m_serverTask.id, code, password, "");
    } catch (const lib::ECancelException&) {
        throw;
    } catch (const Exception&) {
        // The server refused the account: told below, and the page stays.
    }
    if (!loggedIn) {
        InfoBox(texts::kServerLoginRefused, ui::Icon::Error);
        return false;
    }
    TSubmitServerSettings login;
    login.user = code;
    login.pass = password;
    login.savePass = savePass;
    // The login is saved before any upload, also when the run later fails.
    SaveSubmitServerLogin(login, UseInf());
    askOverwrite = true;
    m_driver->SetExtraOption(overwriteAll ? "OverwriteAll=true" : "");
    try {
        RunPeriods([&](std::size_t i, const lib::TIntList& units) {
            if (m_progress) {
                m_progress->SetRange(0, 100, 1, 0);
                m_progress->SetPosition(0, 0);
            }
            lib::TStringMap check;
            check.WriteString("bbq", m_periods[i]);
            check.WriteString("taskid", m_serverTask.id);
            // Each period is checked with the server before its package is built.
            CheckTaskUpload(*m_server, m_serverTask.id, check);
            TTempFile temp(lib::NewTempFileName(".JMZ"));
            try {
                MakePackage(units, temp.Name());
            } catch (const std::exception& e) {
                // A packaging failure other than a stop also logs the server's last reply message.
                if (!Contains(e.what(), texts::kSubmitStopped)) Log(m_server->Reply().Message());
                throw;
            }
            m_server->SetProgress(nullptr);
            // onServerTransfer(true) and onServerTransfer(false) bracket the upload, and the outer
            // catch calls onServerTransfer(false) again on failure.
            if (onServerTransfer) onServerTransfer(true);
            if (m_progress) m_progress->SetCaption(texts::kUploadingToServer);
            lib::TStringMap options;
            options.WriteString("bbq", m_periods[i]);
            options.WriteString("taskid", m_serverTask.id);
            options.WriteString("clientType", "VORN");
            options.WriteString("dataset", "");
            // saveToServerOnly selects "unsubmited", otherwise "submited".
            options.WriteString("submittag", saveToServerOnly ? "unsubmited" : "submited");
            TNewUploadData upload(*m_server, options, "", GetDataPackageDir(), temp.Name(), m_serverTask.id);
            upload.resumeKey = m_resumeKey;
            upload.Upload(m_progress);
            if (onServerTransfer) onServerTransfer(false);
            // After a successful upload the backup cells of this period's units are emptied in the
            // table.
            ClearBackupCells(units);
        });
    } catch (...) {
        if (onServerTransfer) onServerTransfer(false);
        // On failure the bar is finished too, and the error is then rethrown.
        Finish();
        throw;
    }
    if (m_progress) m_progress->SetCaption(texts::kSubmitDone);
    Finish();
    return true;
}

void TUpLoadData::ClearBackupCells(const lib::TIntList& units)
{
    xbase::Table* table = XxbTable(m_task);
    if (!table) return;
    // xxb is non-null here, because XxbTable returned a table only when the report exists.
    const api::TReport* xxb = m_task.GetXxbReport();
    std::vector<std::string> fields;
    for (const std::string* cell : {&m_task.BackUserCell, &m_task.BackupDateCell}) {
        const api::TDataCell* data = cell->empty() ? nullptr : xxb->FindDataCell(*cell);
        // Named cells that the report lacks are skipped; with none found nothing is written.
        if (data) fields.push_back(data->GetDbFieldName());
    }
    if (fields.empty()) return;
    api::TTablePosition keep(*table);
    // One run of writes: the table's lock is taken once and its header and index written at the end,
    // instead of around every unit's record. While another program holds a lock on the table the records
    // are written one by one as they can be.
    std::optional<xbase::BulkWrite> run;
    try {
        // A lock error from another program is taken off the engine and the writes go on without
        // the bulk run; any other error propagates.
        run.emplace(*table);
    } catch (const xbase::XbaseError& e) {
        if (e.Code() != xbase::code::kErrLock) throw;
        table->GetEngine().TakeErrorCode();
    }
    for (std::int32_t i = 0; i < units.Count(); ++i) {
        // Unreachable records are skipped; a failing flush throws with the table's path.
        if (api::DbfGoRecord(*table, units.Get(i)) < 0 || table->Eof()) continue;
        for (const std::string& field : fields) api::RecSetField(*table, field, "");
        if (const int rc = table->Flush()) throw xbase::XbaseError(rc, "can not write " + table->Path());
    }
    // The bulk run is ended only when it was started.
    if (run) run->End();
}

void TUpLoadData::CancelRun()
{
    // The flag makes CancelAsked report true, and each existing client is cancelled; m_server
    // always exists, made in the constructor.
    m_closeRequested = true;
    m_server->Cancel();
    if (m_ftp) m_ftp->Cancel();
    if (m_smtp) m_smtp->Cancel();
}

}  // namespace qs::transport
