/*
 * Carries a data package between this client and the server through the uploaddata, uploadfile,
 * downloaddata and downloadfile pages. Both directions begin with Check, which posts the kept
 * options, stores the reply's pairs and piece size, and returns false when the server answers
 * FAIL; Upload and Download then fall back to the single-request methods of TRpServer. Otherwise
 * an upload larger than the piece size goes in pieces through a TFilePakagePorcess driver, is
 * committed, and its processing is polled until the status leaves PROCESSING. A download asks for
 * the package, polls while the server packs it, and fetches and merges pieces when the server
 * split it. A failed piece upload writes info.txt beside its pieces, which ContinueUpload reads
 * back.
 */
#include "transport/NewUploadData.h"

#include "lib/FileUtils.h"
#include "lib/Stream.h"
#include "lib/StringMap.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "transport/RpServer.h"
#include "transport/SplitPackage.h"
#include "transport/Texts.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace qs::transport {

namespace {

// One server reply: result is the status line, whose first word, upper-cased by Word, is compared
// with OK, FAIL or EXCEPTION; pairs is parsed from message.
struct TAnswer {
    std::string result;
    std::string payload;  // bytes
    std::string message;
    TPairs pairs;
    std::string Word() const { return enc::AsciiUpper(FirstWord(result)); }
};

TAnswer Ask(TRpServer& server, const std::string& page, const lib::TStringMap& fields)
{
    TAnswer answer;
    // The payload comes back in memory here; AskInto writes it to a file instead.
    server.RequestText(page, fields, answer.result, answer.payload, answer.message);
    answer.pairs.SetText(answer.message);
    return answer;
}

// Ask with the payload streamed into payloadFile (it is there only when the result is "OK").
TAnswer AskInto(TRpServer& server, const std::string& page, const lib::TStringMap& fields,
                const std::string& payloadFile)
{
    TAnswer answer;
    server.Request(page, fields, answer.result, "", payloadFile, answer.message);
    answer.pairs.SetText(answer.message);
    return answer;
}

// The payload a reply left in a file, as text for the log (at most as much as a reply without a file).
std::string PayloadText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads at most kMaxControlReply bytes and shrinks to what was read, so a missing or empty
    // file gives an empty text.
    std::string text(TRpServer::kMaxControlReply, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return enc::GbkToUtf8(text);
}

void CopyMap(const lib::TStringMap& from, lib::TStringMap& to)
{
    // Each entry of from is written into to under its name; entries of to under other names stay.
    for (int i = 0; i < from.Count(); ++i) to.WriteString(from.GetName(i), from.GetValue(i));
}

// The piece size the server names: a positive number, rounded.
std::int64_t PieceSize(const std::string& text)
{
    char* end = nullptr;
    // The whole text must be a number from 1 to 2147483647: "5242880" gives 5242880 and "1.6"
    // rounds to 2, while "", "0", "12kb" and "nan" throw with the text appended.
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= 1) || value > 2147483647.0)
        throw Exception(texts::kBadMaxSize + text);
    return std::llround(value);
}

// The bar and log of a poll answer: "max" as range, "pos" as position (each when it differs), "log".
void ShowPollState(lib::IProgress* progress, const TPairs& pairs)
{
    if (!progress) return;
    if (pairs.Has("max")) {
        const int max = std::atoi(pairs.Value("max").c_str());
        // Range and position are set only when they change, so a repeated poll answer does not
        // reset the bar.
        if (max != progress->GetMax(0)) progress->SetRange(0, max, 1, 0);
    }
    if (pairs.Has("pos")) {
        const int pos = std::atoi(pairs.Value("pos").c_str());
        if (pos != progress->GetPosition(0)) progress->SetPosition(pos, 0);
    }
    if (!pairs.Value("log").empty()) progress->AddMessage(pairs.Value("log"));
}

void Log(lib::IProgress* progress, const std::string& text)
{
    if (progress && !text.empty()) progress->AddMessage(text);
}

void Hint(lib::IProgress* progress, const std::string& text)
{
    if (progress) progress->SetHint(text);
}

std::string CancelState(lib::IProgress* progress)
{
    // Sent with every poll, so a cancel in the progress window reaches the server; without a
    // progress it is always "false".
    return progress && progress->Cancelled() ? "true" : "false";
}

std::string NowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// A search from position 0 only matches at the start: "OK done" starts with "OK".
bool StartsWith(const std::string& text, const char* head) { return text.rfind(head, 0) == 0; }

}  // namespace

std::string GetDataPackageDir() { return fs::ProgramDir() + "datapkg/"; }

std::vector<std::string> ListResumeFolders() { return ListResumeFolders(GetDataPackageDir()); }

std::vector<std::string> ListResumeFolders(const std::string& workFolder)
{
    std::vector<std::string> folders;
    std::error_code error;
    // A folder that cannot be opened gives an empty list through the error code instead of an
    // exception; only directories are kept, each ending with '/'.
    for (const auto& entry : std::filesystem::directory_iterator(fs::Resolve(workFolder), error))
        if (entry.is_directory()) folders.push_back(entry.path().string() + "/");
    // Sorted so the folders come in the same order on every call.
    std::sort(folders.begin(), folders.end());
    return folders;
}

std::string ResumeInfoFile(const std::string& folder)
{
    std::string path = folder;
    // A separator is added unless either kind already ends the folder: "pieces" and "pieces/" both
    // give "pieces/info.txt".
    if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
    return path + "info.txt";
}

// ---- both directions ----

TPackageTransfer::TPackageTransfer(TRpServer& server, const lib::TStringMap& options, std::string dataset,
                                   std::string workFolder, std::string packageFile, std::string taskid)
    : m_options(std::make_unique<lib::TStringMap>()),
      m_checkReply(std::make_unique<lib::TStringMap>()),
      m_server(server),
      m_taskid(std::move(taskid)),
      m_dataset(std::move(dataset)),
      m_packageFile(std::move(packageFile)),
      m_workFolder(std::move(workFolder))
{
    // The options are copied, so the taskid, dataset and removed fn written later never reach the
    // caller's map.
    CopyMap(options, *m_options);
}

TPackageTransfer::~TPackageTransfer() = default;

bool TPackageTransfer::Check(const char* page, const char* failure)
{
    // With client=plugin no request is made and the protocol is taken as spoken, leaving the piece
    // size at its current value.
    if (m_options->ReadString("client", "") == "plugin") return true;
    // Written into the kept options, so they also travel with every later use of them, such as the
    // resume file and the download fields.
    m_options->WriteString("taskid", m_taskid);
    m_options->WriteString("dataset", m_dataset);
    const TAnswer answer = Ask(m_server, page, *m_options);
    // The reply's pairs replace those of any earlier check; CheckReply exposes them.
    m_checkReply->Clear();
    for (const auto& [key, value] : answer.pairs.Items()) m_checkReply->WriteString(key, value);
    const std::string word = answer.Word();
    if (word == "OK") {
        // OK on the status line with a status pair other than OK still refuses: the server's msg
        // is thrown, or the given failure text when msg is empty.
        if (answer.pairs.Value("status") != "OK") {
            const std::string msg = answer.pairs.Value("msg");
            throw Exception(msg.empty() ? std::string(failure) : msg);
        }
        // Without datafilemaxsize in the reply the piece size is 5242880 bytes.
        m_maxSize = answer.pairs.Has("datafilemaxsize") ? PieceSize(answer.pairs.Value("datafilemaxsize"))
                                                        : kDefaultPieceSize;
        return true;
    }
    // FAIL means the server does not speak this protocol; callers then use the older pages.
    if (word == "FAIL") return false;
    if (word == "EXCEPTION") {
        // An EXCEPTION line carries its own pairs after the first word; url and msg are reported
        // on two lines.
        const TPairs rest(AfterFirstWord(answer.result));
        throw Exception(rest.Value("url") + "\r\n" + rest.Value("msg"));
    }
    // Any other first word, an empty reply included, throws the failure text.
    throw Exception(failure);
}

// ---- upload ----

TNewUploadData::TNewUploadData(TRpServer& server, const lib::TStringMap& options, std::string dataset,
                               std::string workFolder, std::string packageFile, std::string taskid)
    : TPackageTransfer(server, options, std::move(dataset), std::move(workFolder), std::move(packageFile),
                       std::move(taskid))
{
    // A resumed upload sends the dataset of the interrupted one.
    if (m_dataset.empty()) m_dataset = m_options->ReadString("dataset", "");
}

bool TNewUploadData::CheckUser()
{
    return Check("client/uploaddata.do?act=checkuser", texts::kCheckUploadFailed);
}

void TNewUploadData::AddCommonFields(lib::TStringMap& fields) const
{
    // Every upload request carries these four fields; an option that is not set is sent empty.
    fields.WriteString("taskid", m_taskid);
    fields.WriteString("datasetname", m_dataset);
    fields.WriteString("submittag", m_options->ReadString("submittag", ""));
    fields.WriteString("clientType", m_options->ReadString("clientType", ""));
}

void TNewUploadData::PieceRequest(const std::string* pieceFile, std::string& result, lib::TStringMap& map,
                                  std::string& message)
{
    lib::TStringMap fields;
    AddCommonFields(fields);
    // The driver's map is copied over the common fields, so a name in both takes the driver's
    // value; its act picks the page.
    CopyMap(map, fields);
    // Only requests that send a piece pass its file name; the others pass null.
    if (pieceFile) fields.WriteString("fn", *pieceFile);
    std::string payload;
    m_server.RequestText("client/uploadfile.do?act=" + map.ReadString("act", ""), fields, result, payload,
                         message);
}

std::unique_ptr<TFilePakagePorcess> TNewUploadData::MakeDriver(const std::string& guid)
{
    // An empty guid starts a new split; ContinueUpload passes the guid of the interrupted upload.
    auto driver = std::make_unique<TFilePakagePorcess>(guid, m_maxSize, m_packageFile, m_workFolder);
    // Every piece request goes back through PieceRequest and this object, so the driver must not
    // outlive it.
    driver->OnUpload = [this](const std::string* piece, std::string& result, lib::TStringMap& map,
                              std::string& message) { PieceRequest(piece, result, map, message); };
    driver->poll = poll;
    return driver;
}

void TNewUploadData::WriteResumeFile(TFilePakagePorcess& driver)
{
    lib::TStringMap info;
    CopyMap(*m_options, info);
    info.WriteString("taskid", resumeKey.empty() ? m_taskid : resumeKey);
    // Saved so ContinueUpload splits nothing and reads the same piece size; PieceSize there throws
    // when it is missing.
    info.WriteString("datafilemaxsize", std::to_string(m_maxSize));
    info.WriteString("dataset", m_dataset);
    info.WriteString("server.serverurl", m_server.BaseUrl());
    info.WriteString("server.loginid", m_server.UserId());
    // No password is kept on disk: the resume asks for it.
    info.Remove("server.loginpassword");
    info.WriteString("guid", driver.Total().guid);
    info.WriteString("total", std::to_string(driver.Total().count));
    info.WriteString("datetime", NowText());
    // info.txt lies in the piece folder, beside the pieces it describes.
    info.SaveToFile(ResumeInfoFile(driver.Total().PieceFolder()));
}

bool TNewUploadData::Upload(lib::IProgress* progress)
{
    // FAIL from the check: the whole package goes through the older page in one request with the
    // progress attached, its message is logged, and false tells the caller.
    if (!CheckUser()) {
        m_server.SetProgress(progress);
        const std::string message = m_server.UploadData(m_taskid, m_packageFile, "", m_dataset,
                                                        m_options->ReadString("clientType", ""),
                                                        m_options->ReadString("submittag", ""));
        Log(progress, message);
        return false;
    }
    // Pieces only when the file is strictly larger than the piece size: with the default, a
    // 5242880-byte file goes whole and a 5242881-byte one in pieces.
    const bool inPieces =
        static_cast<std::int64_t>(std::filesystem::file_size(fs::Resolve(m_packageFile))) > m_maxSize;
    if (inPieces) {
        std::unique_ptr<TFilePakagePorcess> driver = MakeDriver("");
        try {
            driver->Split(progress);
            if (!driver->UploadPieces(progress)) throw Exception(texts::kPieceUploadFailed);
        } catch (...) {
            WriteResumeFile(*driver);
            throw;
        }
        // The guid is read before the pieces are deleted; Commit sends it as pkgguid.
        m_packageGuid = driver->Guid();
        driver->Total().DeletePieces();
    }
    Commit(progress, inPieces);
    // Polling follows only when the commit returned a progressguid; a piece commit without one has
    // already thrown.
    if (!m_progressGuid.empty()) PollProcessing(progress);
    return true;
}

bool TNewUploadData::ContinueUpload(const std::string& guid, lib::IProgress* progress)
{
    if (!CheckUser()) throw Exception(texts::kNoResume);
    // The saved piece size replaces the one from the check and must be present and valid.
    m_maxSize = PieceSize(m_options->ReadString("datafilemaxsize", ""));
    std::unique_ptr<TFilePakagePorcess> driver = MakeDriver(guid);
    TTotalPackage& total = driver->Total();
    // A negative saved count becomes 0, which sends no pieces.
    total.count = std::max(0, m_options->ReadInteger("total", 0));
    // The total size comes from the first piece file still on disk; missing pieces are skipped,
    // and it stays 0 when none is found.
    for (std::int64_t i = 0; i < total.count && total.totalSize == 0; ++i) {
        if (!fs::FileExists(total.PiecePath(i))) continue;
        TSplitPackage piece(total.PiecePath(i));
        piece.LoadFromFile();
        total.totalSize = piece.totalsize;
    }
    try {
        if (!driver->UploadPieces(progress)) throw Exception(texts::kPieceUploadFailed);
    } catch (...) {
        WriteResumeFile(*driver);
        throw;
    }
    m_packageGuid = driver->Guid();
    total.DeletePieces();
    // A resumed upload is always committed as pieces.
    Commit(progress, true);
    if (!m_progressGuid.empty()) PollProcessing(progress);
    return true;
}

void TNewUploadData::Commit(lib::IProgress* progress, bool inPieces)
{
    lib::TStringMap fields;
    AddCommonFields(fields);
    if (inPieces)
        fields.WriteString("pkgguid", m_packageGuid);
    else
        fields.WriteString("fn", m_packageFile);
    const TAnswer answer = Ask(m_server, "client/uploaddata.do?act=upload", fields);
    const std::string msg = answer.pairs.Value("msg");
    // submittime and progressguid are stored even when the reply is not OK.
    m_submitTime = answer.pairs.Value("submittime");
    m_progressGuid = answer.pairs.Value("progressguid");
    // A non-OK reply throws the msg pair, else the raw message, else a fixed text.
    if (FirstWord(answer.result) != "OK") {
        if (!msg.empty()) throw Exception(msg);
        throw Exception(answer.message.empty() ? std::string(texts::kUploadFailed) : answer.message);
    }
    Log(progress, msg);
    // A piece commit without a progressguid cannot be polled, so it throws with all reply pairs.
    if (inPieces && m_progressGuid.empty()) throw Exception(texts::kNoProgressGuid + answer.pairs.Text());
}

void TNewUploadData::PollProcessing(lib::IProgress* progress)
{
    Hint(progress, texts::kQueryingUpload);
    TPoller poller(poll);
    std::string state = "PROCESSING";
    // Loops only while the status is exactly PROCESSING; OK and EXCEPTION prefixes return or
    // throw, and any other status, even one that merely begins with PROCESSING, ends the loop
    // without error.
    while (state == "PROCESSING") {
        lib::TStringMap fields;
        AddCommonFields(fields);
        fields.WriteString("progressguid", m_progressGuid);
        fields.WriteString("cancel", CancelState(progress));
        const TAnswer answer = Ask(m_server, "client/uploaddata.do?act=query", fields);
        // A poll that is not OK throws the server's msg, which may be empty.
        if (FirstWord(answer.result) != "OK") throw Exception(answer.pairs.Value("msg"));
        state = answer.pairs.Value("status");
        m_submitTime = answer.pairs.Value("submittime");
        // The payload arrives as GBK and is logged as UTF-8.
        const std::string payload = enc::GbkToUtf8(answer.payload);
        if (StartsWith(state, "OK")) {
            ShowPollState(progress, answer.pairs);
            Log(progress, payload);
            Log(progress, answer.pairs.Value("msg"));
            Hint(progress, texts::kUploadSucceeded);
            return;
        }
        if (StartsWith(state, "EXCEPTION")) {
            ShowPollState(progress, answer.pairs);
            Log(progress, payload);
            Log(progress, answer.pairs.Value("msg"));
            Hint(progress, texts::kUploadEnded);
            // The server stopped processing the data: the upload failed.
            const std::string text = !answer.pairs.Value("msg").empty() ? answer.pairs.Value("msg") : payload;
            throw Exception(texts::kUploadException + text);
        }
        if (StartsWith(state, "PROCESSING")) ShowPollState(progress, answer.pairs);
        if (progress) progress->ProcessMessages();
        poller.Wait(kPollPause);
    }
}

bool CheckTaskUpload(TRpServer& server, const std::string& taskid, const lib::TStringMap& options)
{
    // A throwaway upload with no dataset or package only runs the check; true means the server
    // speaks the protocol.
    TNewUploadData upload(server, options, "", GetDataPackageDir(), "", taskid);
    return upload.CheckUser();
}

// ---- download ----

TNewDownloadData::TNewDownloadData(TRpServer& server, const lib::TStringMap& options, std::string dataset,
                                   std::string workFolder, std::string packageFile, std::string taskid)
    : TPackageTransfer(server, options, std::move(dataset), std::move(workFolder), std::move(packageFile),
                       std::move(taskid))
{
    m_options->WriteString("taskid", m_taskid);
    m_options->WriteString("dataset", m_dataset);
    // fn is dropped so a caller's file name is never sent with the check or download fields.
    m_options->Remove("fn");
    // The server's progress is detached here; only the fallback attaches one.
    m_server.SetProgress(nullptr);
}

TNewDownloadData::~TNewDownloadData() = default;

bool TNewDownloadData::CheckDownload()
{
    return Check("client/downloaddata.do?act=checkdownload", texts::kCheckDownloadFailed);
}

void TNewDownloadData::Download(lib::IProgress* progress)
{
    const lib::TStringMap& o = *m_options;
    if (!CheckDownload()) {
        m_server.SetProgress(progress);
        // The fallback request is built from the kept options, not from the reply's pairs.
        TDownLoadDataParam param;
        param.downloadtype = o.ReadString("downloadtype", "");
        param.taskid = o.ReadString("taskid", "");
        param.bbq = o.ReadString("bbq", "");
        param.zip = o.ReadBool("zip", false);
        param.date = o.ReadString("date", "");
        param.userid = o.ReadString("userid", "");
        param.btype = o.ReadString("btype", "");
        param.recursive = o.ReadBool("recursive", false);
        param.includeself = o.ReadBool("includeself", false);
        param.option = o.ReadString("option", "");
        param.users = o.ReadString("users", "");
        param.reports = o.ReadString("reports", "");
        param.datasetname = o.ReadString("datasetname", "");
        param.includeUnsubmitBbh = o.ReadBool("includeUnsubmitBbh", false);
        param.client = o.ReadString("client", "");
        param.outputFile = m_packageFile;
        m_server.DownloadData(param);
        Log(progress, m_server.Reply().Message());
        return;
    }

    const std::string downloadPage = "client/downloaddata.do?act=download";
    lib::TStringMap fields;
    CopyMap(o, fields);
    // The caller's datasetname wins; the dataset is used only when none was given.
    if (!fields.Exists("datasetname")) fields.WriteString("datasetname", m_dataset);
    // Both ids are sent empty in the first request; its reply assigns them and every poll sends
    // them back.
    fields.WriteString("progressguid", "");
    fields.WriteString("guid", "");
    // A reply's payload streams into a file beside the package and becomes the package when the server
    // says that it is the data.
    const std::string package = fs::Resolve(m_packageFile);
    const std::string received = package + ".reply";
    // Deletes the reply file on every exit, exceptions included; after it has become the package
    // the delete finds nothing.
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } remove{received};
    const auto takePackage = [&] {
        if (fs::FileExists(received)) {
            std::filesystem::rename(received, package);
        } else {
            // A reply without a payload file still leaves an empty package, so the later existence
            // checks see one.
            lib::WriteFileAtomic(package, "");
        }
    };
    const TAnswer prepared = AskInto(m_server, downloadPage, fields, received);
    // The status line and the page are thrown together.
    if (FirstWord(prepared.result) != "OK") throw Exception(prepared.result + downloadPage);
    m_progressGuid = prepared.pairs.Value("progressguid");
    m_pieceGuid = prepared.pairs.Value("guid");
    if (m_progressGuid.empty()) throw Exception(texts::kNoDownloadProgressGuid + prepared.pairs.Text());
    if (m_pieceGuid.empty()) throw Exception(texts::kNoDownloadGuid + prepared.pairs.Text());
    // The package comes with this first reply only when hasdata is true and splitpkg is not;
    // otherwise the server is polled.
    if (prepared.pairs.Value("hasdata") == "true" && prepared.pairs.Value("splitpkg") != "true")
        takePackage();

    if (!fs::FileExists(package)) {
        const std::string queryPage = "client/downloaddata.do?act=query";
        Hint(progress, texts::kQueryingPack);
        TPoller poller(poll);
        std::string state = "PROCESSING";
        while (state == "PROCESSING") {
            lib::TStringMap query;
            query.WriteString("taskid", m_taskid);
            query.WriteString("progressguid", m_progressGuid);
            query.WriteString("guid", m_pieceGuid);
            query.WriteString("cancel", CancelState(progress));
            // Each poll starts without a reply file, so an earlier poll's payload is never taken
            // for this one's.
            std::remove(received.c_str());
            const TAnswer answer = AskInto(m_server, queryPage, query, received);
            if (FirstWord(answer.result) != "OK") throw Exception(answer.result + queryPage);
            state = answer.pairs.Value("status");
            const auto update = [&] {
                if (!progress) return;
                progress->SetRange(0, 100, 1, 0);
                const int pos = std::atoi(answer.pairs.Value("pos").c_str());
                // The bar runs to 100, and a pos of 100 is set as 0 before StepIt.
                progress->SetPosition(pos == 100 ? 0 : pos, 0);
                progress->StepIt(0);
                Log(progress, answer.pairs.Value("log"));
                Log(progress, answer.pairs.Value("msg"));
            };
            if (StartsWith(state, "OK")) {
                update();
                Hint(progress, texts::kPackDone);
                // No data in the reply, or a split package, means pieces: the driver takes the
                // reply's guid, totalsize and count (a negative count becomes 0) and the checked
                // piece size.
                if (answer.pairs.Value("hasdata") != "true" || answer.pairs.Value("splitpkg") == "true") {
                    m_driver = std::make_unique<TFilePakagePorcess>(m_pieceGuid, m_maxSize, m_packageFile,
                                                                    m_workFolder);
                    m_driver->poll = poll;
                    m_driver->Total().totalSize = std::atoll(answer.pairs.Value("totalsize").c_str());
                    m_driver->Total().count = std::max(0LL, std::atoll(answer.pairs.Value("total").c_str()));
                } else {
                    takePackage();
                    Hint(progress, texts::kPackageDownloaded);
                }
                break;
            }
            // EXCEPTION logs the reply payload and ends polling with neither package nor driver,
            // so Download returns without a file.
            if (StartsWith(state, "EXCEPTION")) {
                update();
                Log(progress, PayloadText(received));
                Hint(progress, texts::kPackEnded);
                break;
            }
            if (StartsWith(state, "PROCESSING")) update();
            if (progress) progress->ProcessMessages();
            poller.Wait(kPollPause);
        }
    }

    // Pieces are fetched only when no package came and the OK poll built a driver.
    if (!fs::FileExists(package) && m_driver) {
        m_driver->OnDownload = [this](const std::string& payloadFile, std::string& result,
                                      lib::TStringMap& map, std::string& message) {
            m_server.Request("client/downloadfile.do?act=download", map, result, "", payloadFile, message);
        };
        if (!m_driver->DownloadPieces(progress)) throw Exception(texts::kPieceDownloadFailed);
        // The pieces are merged into the package before they are deleted.
        m_driver->Merge(progress);
        m_driver->Total().DeletePieces();
    }
}

bool CheckTaskDownload(TRpServer& server, const std::string& taskid, const lib::TStringMap& options)
{
    // A throwaway download that only runs the check; true means the server speaks the protocol.
    TNewDownloadData download(server, options, "", GetDataPackageDir(), "", taskid);
    return download.CheckDownload();
}

}  // namespace qs::transport
