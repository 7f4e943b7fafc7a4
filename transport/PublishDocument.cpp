/*
 * Prepares documents and uploads them to a publishing server. PublishRows and RemovePublishRow
 * keep a list view in step with the document's items and the added files, matching each row back
 * by the text it was built from. Settings come from the map, or from the option map when the map
 * has no URL, and are written to both. ConvertPublishDocuments writes each report as HTML or each
 * chart as JPEG into the folder, PostPublishFiles posts the files that exist, and
 * DeleteGeneratedFiles removes what was generated but leaves the added files.
 */
#include "transport/PublishDocument.h"

#include "lib/FileUtils.h"
#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/report/Report.h"
#include "share/api/seams/ChartSeam.h"
#include "share/api/task/Task.h"
#include "transport/HttpSession.h"
#include "transport/NetFunc.h"
#include "transport/ServerTasks.h"
#include "transport/SubmitData.h"
#include "transport/Texts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qs::transport {

namespace {

constexpr const char* kUrlKey = "publishdocument.brindlenurl";
constexpr const char* kUserKey = "publishdocument.brindlenuser";
constexpr const char* kPassKey = "publishdocument.brindlenpass";
constexpr const char* kSavePassKey = "publishdocument.brindlensavepass";
constexpr const char* kSslKey = "publishdocument.brindlenssl";

void Say(lib::IProgress* progress, const std::string& text)
{
    if (progress) progress->AddMessage(text);
}

void Head(lib::IProgress* progress, const char* text)
{
    if (progress) progress->SetHint(text);
}

// A file of the upload folder named after a report or chart: the characters a file name may not hold
// are dropped, so that a name can never leave the folder.
std::string UploadFile(const std::string& folder, const std::string& name, const char* extension)
{
    // A name that cleans to empty, "." or ".." becomes "_", giving "_.HTML" for a report; SafeJoin
    // then joins it under folder.
    std::string clean = lib::CleanFileName(name);
    if (clean.empty() || clean == "." || clean == "..") clean = "_";
    return fs::SafeJoin(folder, clean + extension);
}

void RemoveFile(const std::string& file)
{
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

}  // namespace

std::string PublishDisplayName(const api::TReport& report)
{
    // The first non-empty of Alias, DetailName and Name wins.
    if (!report.Alias.empty()) return report.Alias;
    if (!report.DetailName.empty()) return report.DetailName;
    return report.Name;
}

std::vector<TPublishRow> PublishRows(const TPublishDocument& document, const std::vector<std::string>& added)
{
    std::vector<TPublishRow> rows;
    for (const TPublishItem& item : document.items) {
        if (document.kind == TPublishDocument::pdReports) {
            const std::string shown = item.report ? PublishDisplayName(*item.report) : item.name;
            // Report rows read name(shown), which RemovePublishRow splits at the first '(' to find
            // the item again; chart rows hold the bare name.
            rows.push_back({item.name + "(" + shown + ")", texts::kPublishTypeReport});
        } else {
            rows.push_back({item.name, texts::kPublishTypeChart});
        }
    }
    for (const std::string& file : added) rows.push_back({file, texts::kPublishTypeFile});
    return rows;
}

void RemovePublishRow(const TPublishRow& row, TPublishDocument& document, std::vector<std::string>& added)
{
    auto& items = document.items;
    if (row.type == texts::kPublishTypeReport) {
        // Example: "R1(Sales)" gives "R1"; only the first item with that name is erased.
        const std::string name = row.text.substr(0, row.text.find('('));
        const auto it =
            std::find_if(items.begin(), items.end(), [&](const TPublishItem& i) { return i.name == name; });
        if (it != items.end()) items.erase(it);
    } else if (row.type == texts::kPublishTypeChart) {
        const auto it = std::find_if(items.begin(), items.end(),
                                     [&](const TPublishItem& i) { return i.name == row.text; });
        if (it != items.end()) items.erase(it);
    } else {
        // A row of any other type is taken as an added file and matched by its full text.
        const auto it = std::find(added.begin(), added.end(), row.text);
        if (it != added.end()) added.erase(it);
    }
}

TPublishDocSettings LoadPublishDocSettings(const lib::TStringMap& map, const lib::TStringMap& option)
{
    // The map is used only when it holds a URL; otherwise every field, not only the URL, comes
    // from option.
    const lib::TStringMap& from = map.ReadString(kUrlKey, "").empty() ? option : map;
    TPublishDocSettings s;
    s.url = from.ReadString(kUrlKey, "");
    s.user = from.ReadString(kUserKey, "");
    s.savePass = from.ReadBool(kSavePassKey, false);  // unticked until the user asks
    s.ssl = from.ReadBool(kSslKey, false);
    // The password is read only when saving was ticked, so an unticked setting loads with an empty
    // pass.
    if (s.savePass) s.pass = ReadScrambledSecret(from, kPassKey);
    return s;
}

void SavePublishDocSettings(const TPublishDocSettings& settings, lib::TStringMap& map, lib::TStringMap& option)
{
    // The URL also goes onto the option map's server list before both maps get the same values.
    SaveServerUrlList(settings.url, option);
    for (lib::TStringMap* to : {&map, &option}) {
        to->WriteString(kUrlKey, settings.url);
        to->WriteString(kUserKey, lib::Trim(settings.user));
        to->WriteBool(kSavePassKey, settings.savePass);
        to->WriteBool(kSslKey, settings.ssl);
        WriteScrambledSecret(*to, kPassKey, settings.pass, settings.savePass);
    }
}

std::string PublishServerBase(const std::string& url, bool ssl)
{
    std::string base = url;
    if (base.find("://") == std::string::npos) base = (ssl ? "https://" : "http://") + base;
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

std::string PublishViewerUrl(const std::string& url, bool ssl)
{
    return PublishServerBase(url, ssl) + "client/ie/viewer.jsp";
}

std::string PublishViewerLogin(const std::string& user, const std::string& pass)
{
    // Both values are URL-encoded, so an '&' or '=' in a password cannot add form fields.
    return "id=" + UrlEncode(user) + "&pw=" + UrlEncode(pass);
}

std::string UrlOrigin(std::string_view url)
{
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) return {};
    const std::string scheme = enc::AsciiLower(url.substr(0, sep));
    std::string_view rest = url.substr(sep + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    std::string host = enc::AsciiLower(rest);
    std::string port;
    const std::size_t bracket = host.rfind(']');
    const std::size_t colon = host.rfind(':');
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        port = host.substr(colon + 1);
        host.erase(colon);
    }
    if (host.empty()) return {};
    if (port.empty()) port = scheme == "https" ? "443" : scheme == "http" ? "80" : "";
    return scheme + "://" + host + (port.empty() ? "" : ":" + port);
}

std::string PublishTargetUrl(const std::string& serverBase, const std::string& pageUrl)
{
    const std::string target = serverBase + pageUrl;
    const std::string origin = UrlOrigin(serverBase);
    // The page URL is appended to the base, and the result must keep the base's origin, so a page
    // URL cannot move the request to another host or port; the message shows the target without
    // its user info.
    if (origin.empty() || UrlOrigin(target) != origin)
        throw Exception(std::string(texts::kNotServerAddress) + StripUserInfo(target));
    return target;
}

std::vector<std::string> ConvertPublishDocuments(api::TTask* task, const TPublishDocument& document,
                                                 const std::vector<std::string>& added,
                                                 const std::string& folder, lib::IProgress* progress)
{
    std::vector<std::string> files;
    api::IChartSeam& charts = Seam<api::IChartSeam>();
    if (document.kind == TPublishDocument::pdReports) {
        Head(progress, texts::kReportsToHtml);
        if (progress) progress->SetRange(0, static_cast<int>(document.items.size()), 1, 0);
        // Report mode sets the position to 0 as well; chart mode only sets the range.
        if (progress) progress->SetPosition(0, 0);
        for (const TPublishItem& item : document.items) {
            // The file is named after the display name, while the messages use item.name.
            const std::string file =
                UploadFile(folder, item.report ? PublishDisplayName(*item.report) : item.name, ".HTML");
            Say(progress, std::string(texts::kConvertingReport) + item.name + "...");
            RemoveFile(file);
            try {
                // An item without a report object writes nothing, yet its path is still listed;
                // PostPublishFiles skips paths that do not exist.
                if (item.report) charts.SaveReportAsHtml(*item.report, file);
            } catch (const std::exception&) {
                // A report that cannot be written is passed over; the page learns of it from its server.
            }
            if (progress) progress->StepIt(0);
            Say(progress, std::string(texts::kReportPrefix) + item.name + texts::kConverted);
            files.push_back(file);
        }
        files.insert(files.end(), added.begin(), added.end());
        Head(progress, texts::kReportsToHtmlDone);
        return files;
    }
    Head(progress, texts::kChartsToJpg);
    if (progress) progress->SetRange(0, static_cast<int>(document.items.size()), 1, 0);
    for (const TPublishItem& item : document.items) {
        // An empty name ends the chart list, and no later item is converted.
        if (item.name.empty()) break;
        // Charts are drawn from the task, so without a task, or for a name the task does not know,
        // the item is skipped without a message.
        if (!task || task->IndexOfChart(item.name) < 0) continue;
        const std::string file = UploadFile(folder, item.name, ".jpg");
        Say(progress, std::string(texts::kConvertingChart) + file + "...");
        RemoveFile(file);
        try {
            charts.SaveChartAsJpeg(*task, item.name, file);
        } catch (const std::exception&) {
            continue;  // a chart that cannot be drawn is skipped as one that is not there
        }
        if (progress) progress->StepIt(0);
        Say(progress, std::string(texts::kChartPrefix) + file + texts::kConverted);
        files.push_back(file);
    }
    // Added files follow the generated ones in both modes.
    files.insert(files.end(), added.begin(), added.end());
    Head(progress, texts::kChartsToJpgDone);
    return files;
}

void PostPublishFiles(THttpSession& session, const std::string& url, const std::vector<std::string>& files)
{
    THttpRequest& request = session.Request();
    request.Clear();
    // Each field is named pkg plus the file's index in files, so skipped entries leave gaps: {a,
    // missing, b} posts pkg0 and pkg2.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!files[i].empty() && fs::FileExists(files[i]))
            request.AddFile("pkg" + std::to_string(i), files[i]);
    request.SetMethod("POST");
    // The response text is not used.
    session.GetText(url);
}

void DeleteGeneratedFiles(const std::vector<std::string>& generated, const std::vector<std::string>& added)
{
    // A generated path that equals an added file is kept, so the user's own files are not deleted.
    for (const std::string& file : generated)
        if (!file.empty() && std::find(added.begin(), added.end(), file) == added.end()) RemoveFile(file);
}

}  // namespace qs::transport
