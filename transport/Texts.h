// Every text of the transports that reaches a user, as the system shows it.
#pragma once

namespace qs::transport::texts {

// HTTP client
inline constexpr const char* kNetBusy = "net busy!";
inline constexpr const char* kInvalidProtocol = "Invalid protocol";
inline constexpr const char* kHttpError = "HTTP ERROR:%d  %s";
inline constexpr const char* kHostSuffix = "%s\r\nHOST:%s;PORT:%d;URL:%s";
inline constexpr const char* kNoGzip = "不支持gzip类容";
inline constexpr const char* kCertFailed = "证书验证失败!";
inline constexpr const char* kUnknownProxyScheme = "无法识别的代理验证类型:";
inline constexpr const char* kProxyAuthFailed = "http代理验证失败！验证类型为:";
inline constexpr const char* kServerAuthFailed = "http服务器验证失败！";
inline constexpr const char* kReplyTooLarge = "服务器返回的数据超过了允许的大小!";
inline constexpr const char* kBadDeflate = "服务器返回的压缩数据已损坏!";

// Report server
inline constexpr const char* kErrorPage = "服务器返回错误页面!";
inline constexpr const char* kEmptyReply = "服务器没有返回任何数据!";
inline constexpr const char* kReplyEof = "Eof";
inline constexpr const char* kNoDataDownloaded = "failed to download data!";
inline constexpr const char* kNoTaskDownloaded = "failed to download task!";
inline constexpr const char* kNoLoginInfo = "无法获得用户登陆信息\r\nSESSIONNAME:";
inline constexpr const char* kLoginTimeout = "可能是超时!";
inline constexpr const char* kNoDocuments = "没有可以发布的文档";
inline constexpr const char* kCannotReach = "FAIL 无法访问url:";
inline constexpr const char* kDownloaded = "OK 成功下载!";
inline constexpr const char* kSending = "正在发送请求...";
inline constexpr const char* kReceiving = "正在接收请求结果...";
inline constexpr const char* kBadProxyPort = "代理服务器端口不是数字:proxy.proxyport=";

}  // namespace qs::transport::texts
