// The task's option text: its settings read from and written into the pairs of one option text, the
// built-in administrator account kept scrambled in "pinfo", and the tax-authority tag.
#include "share/api/task/Task.h"

#include "lib/AuditItem.h"
#include "lib/BlockCipher.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/StrUtil.h"
#include "lib/StringMap.h"
#include "platform/encoding/Gbk.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/TaskOption.h"

namespace qs::api {

namespace {

// "pinfo": marker, id, flag, password, trailer, separated by the byte 2. Reading compares neither the
// marker nor the trailer.
constexpr const char* kPinfoMarker = "5A17C3E9";
constexpr const char* kPinfoTrailer = "0B6D2F48A91C";
constexpr const char* kPinfoSep = "\x02";

// Indexed by tax type minus one. TaxTypeTagText and GetTaxType both map types 1 to 3 onto these
// entries.
constexpr const char* kTaxTags[] = {
    "{021B6CB9-912C-4824-AE66-62D29331F28F}",  // 1 national tax (国税)
    "{E570D484-67C7-440B-9A76-48E150F6C74E}",  // 2 local tax (地税)
    "{CC6C772B-646D-4271-8475-CB526A070978}",  // 3
};

// Exact, case-sensitive match: "True" or "TRUE" reads as false.
bool IsTrue(const std::string& value) { return value == "true"; }
// Case-insensitive form, so "TRUE" and "True" also read as true.
bool IsTrueAnyCase(const std::string& value) { return enc::AsciiLower(value) == "true"; }

std::int32_t Rounded(const std::string& value, std::int32_t def) { return lib::StrToIntRound(value, def); }

}  // namespace

// Any type outside 1 to 3, including 0, gives an empty string.
const char* TaxTypeTagText(int taxType) { return taxType >= 1 && taxType <= 3 ? kTaxTags[taxType - 1] : ""; }

// ---- the administrator account ----

std::string TTask::GetAdminUserId() const { return RegInfo ? RegInfo->AdminUserId : std::string(); }
std::string TTask::GetAdminPassword() const { return RegInfo ? RegInfo->AdminPassword : std::string(); }

bool TTask::IsLoginRequired() const
{
    // An account that could not be read keeps the task locked: nobody gets the administrator's role
    // through it, and the login is not silently dropped.
    if (IsAdminAccountUnreadable()) return true;
    // Otherwise login is required only with registration info present, PassWordNeeded set and a
    // non-empty administrator id.
    return RegInfo && RegInfo->PassWordNeeded && !RegInfo->AdminUserId.empty();
}

// Each setter drops the unreadable copy before WritePinfo. WritePinfo then builds a new pinfo from
// the current values instead of writing the old text back.
void TTask::SetAdminUserId(const std::string& userId)
{
    if (RegInfo) RegInfo->AdminUserId = userId;
    m_unreadablePinfo.clear();
    WritePinfo();
}

void TTask::SetLoginRequired(bool flag)
{
    if (RegInfo) RegInfo->PassWordNeeded = flag;
    m_unreadablePinfo.clear();
    WritePinfo();
}

void TTask::SetAdminPassword(const std::string& password)
{
    if (RegInfo) RegInfo->AdminPassword = password;
    m_unreadablePinfo.clear();
    WritePinfo();
}

// While an undecipherable pinfo is held, it is written back verbatim, so the blanked account from
// ReadPinfo never replaces it.
void TTask::WritePinfo()
{
    if (!m_unreadablePinfo.empty()) {
        lib::PutOpt(Options, "pinfo", m_unreadablePinfo);  // kept as it was read
        return;
    }
    // The flag comes from IsLoginRequired, not raw PassWordNeeded. Example: PassWordNeeded true
    // with an empty id stores "f".
    const std::string plain = std::string(kPinfoMarker) + kPinfoSep + GetAdminUserId() + kPinfoSep +
                              (IsLoginRequired() ? "t" : "f") + kPinfoSep + GetAdminPassword() + kPinfoSep +
                              kPinfoTrailer;
    lib::PutOpt(Options, "pinfo", lib::DesEncryptHex(plain));
}

void TTask::ReadPinfo()
{
    const std::string value = lib::GetOpt(Options, "pinfo");
    // An absent pinfo leaves the registration info untouched.
    if (value.empty()) return;
    std::string plain;
    try {
        plain = lib::DesDecryptHex(value);
    } catch (const Exception&) {
        // Damaged or scrambled with another key: the account is unknown, not absent.
        if (RegInfo) {
            RegInfo->AdminUserId.clear();
            RegInfo->AdminPassword.clear();
            RegInfo->PassWordNeeded = true;
        }
        // The raw text is kept so that WritePinfo and BuildOptions can store it back unchanged.
        m_unreadablePinfo = value;
        return;
    }
    // The unreadable copy is cleared before the setters run, so their WritePinfo calls build from
    // the decoded values.
    m_unreadablePinfo.clear();
    // The first token is discarded without being compared. The trailer after the password is never
    // read.
    lib::FetchToken(plain, kPinfoSep);
    const std::string id = lib::FetchToken(plain, kPinfoSep);
    const std::string flag = lib::FetchToken(plain, kPinfoSep);
    const std::string password = lib::FetchToken(plain, kPinfoSep);
    // Each setter rewrites pinfo through WritePinfo, so reading also re-encrypts the option text
    // several times. SetAdminUserId runs before the flag is set and writes with the flag still as
    // it was.
    SetAdminUserId(id);
    SetLoginRequired(flag == "t");
    SetAdminPassword(password);
    // When login is not required (flag "f" or an empty id), id and password are both cleared and
    // pinfo is written again without them.
    if (!IsLoginRequired()) {
        SetAdminUserId("");
        SetAdminPassword("");
    }
}

bool TTask::IsRegistrationIncomplete() const
{
    return !RegInfo || RegInfo->Guid.empty() || RegInfo->UserId.empty() || RegInfo->UserName.empty();
}

// ---- the tax-authority tag ----

void TTask::DeriveTaxTypeTag()
{
    // A tag is derived only for task tags starting "SD", a non-empty registered user name and no
    // tag yet. A user id of "000000" is also excluded.
    if (!lib::StartsWith(TaskTag, "SD") || !RegInfo || RegInfo->UserName.empty() || !TaxTypeTag.empty() ||
        RegInfo->UserId == "000000")
        return;
    const std::string& name = RegInfo->UserName;
    const auto has = [&name](const char* part) { return name.find(part) != std::string::npos; };
    if (has("国税") || has("国家税务")) TaxTypeTag = kTaxTags[0];
    // Checked after the national match, so a name containing both kinds of text ends with the
    // second tag.
    if (has("地税") || has("地方税务")) TaxTypeTag = kTaxTags[1];
}

int TTask::GetTaxType() const
{
    // The first type in 1 to 3 that matches either the stored tag or RuntimeTaxType wins. 0 means
    // neither matched.
    for (int type = 1; type <= 3; ++type)
        if (TaxTypeTag == kTaxTags[type - 1] || RuntimeTaxType == type) return type;
    return 0;
}

// ---- the option text ----

void TTask::ApplyOptions()
{
    // Registration info must exist before ReadPinfo writes the account into it.
    if (!RegInfo) RegInfo = std::make_unique<TRegisterInfo>();
    const std::string& t = Options;
    TTaskOption& o = *Option;
    const auto get = [&t](const char* name) { return lib::GetOpt(t, name); };
    std::string v;

    Adjuststr = get("Adjuststr");
    // Keys read with this present-only pattern keep their current value when absent. Plain reads
    // reset the field to false or 0.
    if (!(v = get("NeedBalanceInBalance")).empty()) NeedBalanceInBalance = IsTrue(v);
    BalanceRootInitialized = IsTrue(get("BalanceRootInitialized"));
    InProtect = IsTrue(get("InProtect"));
    ForbidenCalc = IsTrue(get("forbidencalc"));
    // A missing or unreadable value gives 0.
    AutoSaveInterval = Rounded(get("AutoSaveInterval"), 0);
    o.BalanceDegree = static_cast<std::uint8_t>(Rounded(get("BalanceDegree"), 0));
    o.CopyBBHFromPriorBBQ = IsTrue(get("CopyBBHFromPriorBBQ"));
    v = get("PlanarHjAsXiaoJi");
    // A missing key means true. Only a present value other than "true" turns it off.
    o.PlanarHjAsXiaoJi = v.empty() || IsTrue(v);
    // ReadPinfo may rewrite pinfo inside Options while the other keys are still being read from
    // the same text.
    ReadPinfo();
    o.checkusername = IsTrue(get("checkusername"));
    o.IgnoreInvisibleRptData = IsTrue(get("IgnoreInvisibleRptData"));
    v = get("DeleteHzWhenSubmit");
    o.DeleteHzWhenSubmit = v.empty() || IsTrue(v);
    CheckUserCodeNote = get("CheckUserCodeNote");
    // The notes are also copied onto the audit objects when those exist.
    if (UserCodeAudit) UserCodeAudit->Note = CheckUserCodeNote;
    CheckUpCodeNote = get("CheckUpCodeNote");
    if (UpCodeAudit) UpCodeAudit->Note = CheckUpCodeNote;
    if (!(v = get("dynamicPageNumber")).empty()) DynamicPageNumber = IsTrue(v);
    v = get("MarginDistributeMethod");
    // Any other value, including none, leaves MarginDistributeMethod unchanged.
    if (v == "mdEqual") MarginDistributeMethod = 0;
    if (v == "mdProportional") MarginDistributeMethod = 1;
    // Only the first character is used; a present but empty key leaves the type as it was.
    if (!(v = get("DefaultType")).empty()) o.DefaultType = v[0];
    if (!(v = get("DefaultLen")).empty()) o.DefaultLen = static_cast<std::uint8_t>(lib::StrToInt(v));
    if (!(v = get("defaultDec")).empty()) o.defaultDec = static_cast<std::uint8_t>(lib::StrToInt(v));
    if (!(v = get("isInPrintColorState")).empty()) IsInPrintColorState = IsTrue(v);
    v = get("useColorPlanColor");
    // Missing or blank reads as true, as does "true" in any case.
    UseColorPlanColor = enc::AsciiUpper(v) == "TRUE" || lib::Trim(v).empty();
    SubmitCheckHzUserAudit = enc::AsciiUpper(get("isSubmitCheckHzUserAudit")) == "TRUE";
    TaskTag = get("TaskTag");
    o.NeedAuditNote = IsTrue(get("NeedAuditNote"));
    o.ignoreAuditNoteExp = IsTrue(get("ignoreAuditNoteExp"));
    AuditTagPre = get("auditTagPre");
    // The map is replaced only when addprops is non-empty. It is created on first use with ";"
    // between pairs and "=" inside them.
    if (!(v = get("addprops")).empty()) {
        if (!AddProps) AddProps = std::make_unique<lib::TStringMap>(";", "=");
        AddProps->Clear();
        AddProps->SetText(v);
    }
    AuditDetailRpt = get("AuditDetailRpt");
    o.uploadCheckInfoAudit = enc::AsciiUpper(get("uploadCheckInfoAudit")) == "TRUE";
    AllowInputSubNodeData = IsTrue(get("AllowInputSubNodeData"));
    AllowUpdateUpid = IsTrue(get("AllowUpdateUpid"));
    // A missing value gives 1, matching the class's initial value.
    o.UpLoadOption = static_cast<std::uint8_t>(Rounded(get("UpLoadOption"), 1));
    // DbVersion is reset first so that a missing key yields 1 rather than the previous task's
    // value.
    DbVersion = 1;
    lib::GetOptInt(t, "DbVersion", DbVersion, 1);
    o.hzUserTitle = get("hzUserTitle");
    o.baseUserTitle = get("baseUserTitle");
    o.promtDataChanged = IsTrueAnyCase(get("promtDataChanged"));
    if (!(v = get("TaskOption.CheckXxbEmpty")).empty()) o.CheckXxbEmpty = IsTrueAnyCase(v);
    o.IsSubmitAllInBbhList = IsTrue(get("TaskOption.IsSubmitAllInBbhList"));
    if (!(v = get("TaskOption.IsShowAuditExpInDetail")).empty()) o.IsShowAuditExpInDetail = IsTrueAnyCase(v);
    // The list setting inherits the detail setting when its own key is absent. Example: a detail
    // value of "false" and no list key make both false.
    o.IsShowAuditExpInList = o.IsShowAuditExpInDetail;
    if (!(v = get("TaskOption.IsShowAuditExpInList")).empty()) o.IsShowAuditExpInList = IsTrueAnyCase(v);
    SelectSumtitle = get("SelectSumtitle");
    ReadTaxTypeTag(get("TAXTYPETAG"));
    PerfectBBQ = get("PerfectBBQ");
    OptimizeAnalyseOpen = IsTrue(get("optimizeAnalyseOpen"));
    if (CloseAudit) {
        // The close-audit text goes into Zz, and Hz is emptied on every read.
        CloseAudit->Zz = get("closeaudit");
        CloseAudit->Hz.clear();
    }
}

void TTask::ReadTaxTypeTag(const std::string& value)
{
    m_unreadableTaxTag.clear();
    // Both are cleared first, so an empty value leaves the task with no tag and nothing to write
    // back.
    TaxTypeTag.clear();
    if (value.empty()) return;
    try {
        // While the tag reads as none, GetTaxType can still match through RuntimeTaxType.
        TaxTypeTag = lib::DesDecryptHex(value);
    } catch (const Exception&) {
        m_unreadableTaxTag = value;  // written back unchanged; the tag counts as none meanwhile
    }
}

void TTask::BuildOptions()
{
    std::string& t = Options;
    const TTaskOption& o = *Option;
    // Booleans are written through PutOptBool, so reading them back goes through IsTrue or
    // IsTrueAnyCase above.
    const auto flag = [&t](const char* name, bool value) { lib::PutOptBool(t, name, value); };

    lib::PutOpt(t, "Adjuststr", Adjuststr);
    flag("NeedBalanceInBalance", NeedBalanceInBalance);
    flag("BalanceRootInitialized", BalanceRootInitialized);
    flag("InProtect", InProtect);
    flag("forbidencalc", ForbidenCalc);
    flag("forbidencalc", ForbidenCalc);
    lib::PutOptInt(t, "AutoSaveInterval", AutoSaveInterval);
    lib::PutOptInt(t, "BalanceDegree", o.BalanceDegree);
    flag("CopyBBHFromPriorBBQ", o.CopyBBHFromPriorBBQ);
    flag("PlanarHjAsXiaoJi", o.PlanarHjAsXiaoJi);
    // Writes pinfo from the current account, or the unreadable copy if one is held.
    WritePinfo();
    flag("checkusername", o.checkusername);
    flag("IgnoreInvisibleRptData", o.IgnoreInvisibleRptData);
    flag("DeleteHzWhenSubmit", o.DeleteHzWhenSubmit);
    lib::PutOpt(t, "CheckUserCodeNote", CheckUserCodeNote);
    lib::PutOpt(t, "CheckUpCodeNote", CheckUpCodeNote);
    flag("dynamicPageNumber", DynamicPageNumber);
    // Any value other than 1 is written as "mdEqual" and reads back as 0.
    lib::PutOpt(t, "MarginDistributeMethod", MarginDistributeMethod == 1 ? "mdProportional" : "mdEqual");
    // An unset type is written empty: the text is stored NUL-terminated and reads back as unset.
    lib::PutOpt(t, "DefaultType", o.DefaultType ? std::string(1, o.DefaultType) : std::string());
    lib::PutOptInt(t, "DefaultLen", o.DefaultLen);
    lib::PutOptInt(t, "defaultDec", o.defaultDec);
    flag("isInPrintColorState", IsInPrintColorState);
    flag("useColorPlanColor", UseColorPlanColor);
    flag("isSubmitCheckHzUserAudit", SubmitCheckHzUserAudit);
    lib::PutOpt(t, "TaskTag", TaskTag);
    flag("NeedAuditNote", o.NeedAuditNote);
    flag("ignoreAuditNoteExp", o.ignoreAuditNoteExp);
    lib::PutOpt(t, "auditTagPre", AuditTagPre);
    // Without a map, addprops is written empty. A later read then leaves the map untouched.
    lib::PutOpt(t, "addprops", AddProps ? AddProps->GetText() : std::string());
    lib::PutOpt(t, "AuditDetailRpt", AuditDetailRpt);
    flag("uploadCheckInfoAudit", o.uploadCheckInfoAudit);
    flag("AllowInputSubNodeData", AllowInputSubNodeData);
    flag("AllowUpdateUpid", AllowUpdateUpid);
    // Read back with Rounded and a default of 1, so the stored number round-trips.
    lib::PutOptInt(t, "UpLoadOption", o.UpLoadOption);
    lib::PutOptInt(t, "DbVersion", DbVersion);
    lib::PutOpt(t, "hzUserTitle", o.hzUserTitle);
    lib::PutOpt(t, "baseUserTitle", o.baseUserTitle);
    flag("promtDataChanged", o.promtDataChanged);
    flag("TaskOption.CheckXxbEmpty", o.CheckXxbEmpty);
    flag("TaskOption.IsSubmitAllInBbhList", o.IsSubmitAllInBbhList);
    flag("TaskOption.IsShowAuditExpInDetail", o.IsShowAuditExpInDetail);
    flag("TaskOption.IsShowAuditExpInList", o.IsShowAuditExpInList);
    lib::PutOpt(t, "SelectSumtitle", SelectSumtitle);
    // A tag that could not be read is written back as it was until the task gets a tag of its own.
    lib::PutOpt(t, "TAXTYPETAG", TaxTypeTag.empty() ? m_unreadableTaxTag : lib::DesEncryptHex(TaxTypeTag));
    lib::PutOpt(t, "PerfectBBQ", PerfectBBQ);
    flag("optimizeAnalyseOpen", OptimizeAnalyseOpen);
    // Only Zz is stored; Hz is not written and is cleared on read.
    lib::PutOpt(t, "closeaudit", CloseAudit ? CloseAudit->Zz : std::string());
}

}  // namespace qs::api
