// Document publishing: reports of the open task (written as HTML) or its charts (JPEG pictures), with any
// further files the user adds, handed to the report server as viewable documents. The server's own
// document page leads the exchange; what it asks of the program lies here, below the window: the
// document list, the "publishdocument.*" settings, the viewer page's address and login, the files made
// for an upload and the upload itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api
namespace qs::lib {
class IProgress;
class TStringMap;
}  // namespace qs::lib

namespace qs::transport {

class THttpSession;

struct TPublishItem {
    std::string name;
    api::TReport* report = nullptr;  // reports only; not owned
};

// What is published: reports (kind 0) or charts (kind 1, by name).
struct TPublishDocument {
    enum Kind { pdReports = 0, pdCharts = 1 };
    int kind = pdReports;
    std::vector<TPublishItem> items;
};

// The report's alias, else its detail name, else its name.
std::string PublishDisplayName(const api::TReport& report);

// One row of the document list: its text and type ("报表", "统计图" or "文档").
struct TPublishRow {
    std::string text, type;
};
// The document's items, then the added documents, in order.
std::vector<TPublishRow> PublishRows(const TPublishDocument& document, const std::vector<std::string>& added);
// Removes what a row stands for: the first report whose name is the row's text before its first "(", the
// chart of that name, or the added document of that path.
void RemovePublishRow(const TPublishRow& row, TPublishDocument& document, std::vector<std::string>& added);

// The "publishdocument.*" settings. The URL is read from the settings map; when it is not empty the
// other keys come from there too, otherwise everything from option.cfg. The password is kept scrambled
// and only while it is to be remembered.
struct TPublishDocSettings {
    std::string url, user, pass;
    bool savePass = false;
    bool ssl = false;
};
TPublishDocSettings LoadPublishDocSettings(const lib::TStringMap& map, const lib::TStringMap& option);
// Written to both maps; the URL also goes first into the URL list of option.cfg.
void SavePublishDocSettings(const TPublishDocSettings& settings, lib::TStringMap& map, lib::TStringMap& option);

// The server's base address: the URL as typed, with "https://" (SSL) or "http://" in front when it holds
// no "://", ending with "/".
std::string PublishServerBase(const std::string& url, bool ssl);
// The viewer page: the base + "client/ie/viewer.jsp". The login goes as a POSTed body, never in the
// address.
std::string PublishViewerUrl(const std::string& url, bool ssl);
// "id=" + user + "&pw=" + password, form-encoded (GBK).
std::string PublishViewerLogin(const std::string& user, const std::string& pass);
// "scheme://host:port" in lower case (the scheme's default port when none is written); empty for an
// address without "://" or host.
std::string UrlOrigin(std::string_view url);
// Where the page's upload goes: the server's base joined with the page's URL. Raises when that leaves
// the server's origin.
std::string PublishTargetUrl(const std::string& serverBase, const std::string& pageUrl);

// Makes the files of an upload in folder (ending with "/"): each report written as HTML under its
// display name + ".HTML" (through the chart seam; a report that cannot be written is passed over, its
// name still listed), or each chart of the task drawn as name + ".jpg" (a name without chart skipped,
// as one that cannot be drawn), followed by the added documents. Progress may be null.
std::vector<std::string> ConvertPublishDocuments(api::TTask* task, const TPublishDocument& document,
                                                 const std::vector<std::string>& added,
                                                 const std::string& folder, lib::IProgress* progress);
// Posts the files as the parts "pkg" + index of one form to url; empty paths and files that are not
// there are left out and keep their index. The reply is not read.
void PostPublishFiles(THttpSession& session, const std::string& url, const std::vector<std::string>& files);
// Deletes the generated files that are not added documents.
void DeleteGeneratedFiles(const std::vector<std::string>& generated, const std::vector<std::string>& added);

}  // namespace qs::transport
