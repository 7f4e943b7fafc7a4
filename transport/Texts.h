// Every text of the transports that reaches a user, as the system shows it.
#pragma once

namespace qs::transport::texts {

// HTTP client
inline constexpr const char* kNetBusy = "net busy!";
// Each constant is an inline constexpr pointer to a string literal. Every translation unit that
// includes the header therefore refers to one shared variable, and the pointer itself cannot be
// changed at run time.
inline constexpr const char* kInvalidProtocol = "Invalid protocol";
// This is a printf-style template. It takes an int for %d and a NUL-terminated char string for %s,
// in that order, and passing any other type is undefined behaviour. Two spaces separate the number
// from the text, so ("404", "x") must instead be (404, "x"), giving "HTTP ERROR:404  x".
inline constexpr const char* kHttpError = "HTTP ERROR:%d  %s";
// The four conversions take, in order, a char string, the host as a string, the port as an int,
// and the URL as a string. The leading "%s\r\n" puts the first argument on its own line, so
// ("busy", "h", 80, "/a") gives "busy" and then "HOST:h;PORT:80;URL:/a".
inline constexpr const char* kHostSuffix = "%s\r\nHOST:%s;PORT:%d;URL:%s";
// From here to the end of the file, the texts have no conversion specifiers except the few that
// contain % and are noted. They can be shown as they are or joined with other strings without
// going through a formatting call.
inline constexpr const char* kNoGzip = "不支持gzip类容";
inline constexpr const char* kCertFailed = "证书验证失败!";
// This text ends with a colon and carries no conversion, so the caller appends the proxy scheme's
// name itself. kProxyAuthFailed below works the same way.
inline constexpr const char* kUnknownProxyScheme = "无法识别的代理验证类型:";
inline constexpr const char* kProxyAuthFailed = "http代理验证失败！验证类型为:";
inline constexpr const char* kServerAuthFailed = "http服务器验证失败！";
// kReplyTooLarge and kBadDeflate are complete sentences ending in "!". Unlike the colon-ended
// texts, they expect nothing to be appended.
inline constexpr const char* kReplyTooLarge = "服务器返回的数据超过了允许的大小!";
inline constexpr const char* kBadDeflate = "服务器返回的压缩数据已损坏!";

// Report server
inline constexpr const char* kErrorPage = "服务器返回错误页面!";
// kErrorPage, kEmptyReply and kReplyEof are three distinct texts. Code that compares a shown
// message against one of them has to use the exact characters, including the case of "Eof".
inline constexpr const char* kEmptyReply = "服务器没有返回任何数据!";
inline constexpr const char* kReplyEof = "Eof";
// kNoDataDownloaded and kNoTaskDownloaded differ only in their last noun. They are separate
// pointers, so editing one leaves the other unchanged.
inline constexpr const char* kNoDataDownloaded = "failed to download data!";
inline constexpr const char* kNoTaskDownloaded = "failed to download task!";
// The string ends with CR LF followed by "SESSIONNAME:". A session name appended by the caller
// therefore lands on a second line after the colon. CR LF is the line break used throughout these
// texts.
inline constexpr const char* kNoLoginInfo = "无法获得用户登陆信息\r\nSESSIONNAME:";
inline constexpr const char* kLoginTimeout = "可能是超时!";
inline constexpr const char* kNoDocuments = "没有可以发布的文档";
// kCannotReach begins with "FAIL " and kDownloaded with "OK ", so the outcome is readable from the
// start of each line. kCannotReach ends with a colon for the URL that follows it.
inline constexpr const char* kCannotReach = "FAIL 无法访问url:";
inline constexpr const char* kDownloaded = "OK 成功下载!";
inline constexpr const char* kSending = "正在发送请求...";
inline constexpr const char* kReceiving = "正在接收请求结果...";
// The text ends with "proxy.proxyport=", so an appended bad value reads as a key=value pair, e.g.
// "...proxy.proxyport=abc".
inline constexpr const char* kBadProxyPort = "代理服务器端口不是数字:proxy.proxyport=";
}  // namespace qs::transport::texts

namespace qs::transport::texts {

// Polls, pieces and the upload and download protocol
inline constexpr const char* kPollTimeout = "等待服务器处理超时!已查询次数:";
// This text ends with a colon for the name of the piece that failed to load.
inline constexpr const char* kLoadPieceFailed = "无法载入数据包:";
// kFileMissing and kNotExists form a pair, with a path placed between them: "文件:" + "a.dat" +
// "不存在!".
inline constexpr const char* kFileMissing = "文件:";
inline constexpr const char* kNotExists = "不存在!";
inline constexpr const char* kReadingPackage = "正在读取数据包信息!";
// This text ends with a colon, so the caller appends the total size after it.
inline constexpr const char* kCountingPieces = "正在计算分包个数,总大小:";
inline constexpr const char* kSplitting = "正在进行拆包......";
inline constexpr const char* kSplitDone = "拆分数据包完成!";
// kSplitOne and kPieces surround a count: "已经成功拆分" + "3" + "个包!". kMergedOne below ends the same
// way and can take kPieces too.
inline constexpr const char* kSplitOne = "已经成功拆分";
inline constexpr const char* kPieces = "个包!";
inline constexpr const char* kMerging = "正在合并数据包信息!";
inline constexpr const char* kMergedOne = "已经成功合并";
inline constexpr const char* kMergeDone = "合并数据包完成!";
// kMergedSizeWrong is a full sentence and takes no appended value.
inline constexpr const char* kMergedSizeWrong = "合并后的数据包大小与分包记录的不一致,数据包已损坏!";
inline constexpr const char* kNoUploadUrl = "无法上传文件,没有定义上传url";
inline constexpr const char* kNoDownloadUrl = "无法下载文件,没有定义下载url";
inline constexpr const char* kUploading = "正在上传数据包......";
// kPieceFileMissing and kPieceFileMissingEnd surround a piece file path. The end text has no "!",
// unlike kNotExists, so swapping the two pairs changes the output.
inline constexpr const char* kPieceFileMissing = "包文件:";
inline constexpr const char* kPieceFileMissingEnd = "不存在";
inline constexpr const char* kNoPieceGuid = "上传拆分文件后,无法获得拆分包的唯一标记!";
// kBadPieceGuid and kBadPieceIndex both end with a colon so that the server's returned value can
// be appended.
inline constexpr const char* kBadPieceGuid = "服务器返回的分包标识无效:";
inline constexpr const char* kBadPieceIndex = "服务器返回的分包号无效:";
// kUploadedOne ends with a colon for the piece number. kStillMissing also ends with one, for the
// list of numbers not yet sent.
inline constexpr const char* kUploadedOne = "成功上传一个分包,分包号:";
inline constexpr const char* kStillMissing = "还未上传的分包号有:";
inline constexpr const char* kAllUploaded = "所有分包成功上传!";
inline constexpr const char* kMergePoll = "正在进行拆分包的合并......";
inline constexpr const char* kMergeFailed = "服务器合并分包失败:";
inline constexpr const char* kDownloading = "正在下载数据包......";
inline constexpr const char* kServerSplitting = "服务器正在进行大数据包拆分!";
inline constexpr const char* kNoPieceDownloaded = "没有成功下载数据包";
// kNoPieceIndex, kMoveFailed and kDownloadDone are complete sentences. kDownloadedOne ends with a
// colon for the piece that arrived.
inline constexpr const char* kNoPieceIndex = "无法获得分包的序号!";
inline constexpr const char* kMoveFailed = "移动数据包文件失败!";
inline constexpr const char* kDownloadedOne = "成功下载分包:";
inline constexpr const char* kDownloadDone = "数据包现在完成!";
}  // namespace qs::transport::texts

namespace qs::transport::texts {

// Upload and download protocol
inline constexpr const char* kCheckUploadFailed = "校验用户是否合法上报时出错!";
inline constexpr const char* kCheckDownloadFailed = "校验用户是否合法下载时出错!";
// This text ends with a colon, so the rejected datafilemaxsize value can be appended directly.
inline constexpr const char* kBadMaxSize = "服务器返回的datafilemaxsize无效:";
inline constexpr const char* kPieceUploadFailed = "拆分包上传失败!";
inline constexpr const char* kUploadFailed = "上报数据出错!";
// The text ends with CR LF, so anything appended afterwards starts on a new line.
// kNoDownloadProgressGuid and kNoDownloadGuid end the same way.
inline constexpr const char* kNoProgressGuid = "上报数据返回progressguid为空\r\n";
inline constexpr const char* kQueryingUpload = "正在查询数据上报的情况.......";
inline constexpr const char* kUploadSucceeded = "数据上报成功!";
inline constexpr const char* kUploadEnded = "数据上报终止!";
// kUploadException ends with a colon for an appended reason. kUploadEnded ends with "!" and stands
// alone.
inline constexpr const char* kUploadException = "数据上报终止:";
inline constexpr const char* kNoResume = "服务器不支持不能续传!";
inline constexpr const char* kNoDownloadProgressGuid = "下载数据返回progressguid为空\r\n";
inline constexpr const char* kNoDownloadGuid = "下载数据返回guid为空\r\n";
// kQueryingPack and kQueryingUpload both end in a run of seven dots, while kUploading above uses
// six. Matching either by exact text needs the right count.
inline constexpr const char* kQueryingPack = "正在查询数据打包的情况.......";
inline constexpr const char* kPackDone = "数据打包完成!";
inline constexpr const char* kPackageDownloaded = "数据包下载完成!";
inline constexpr const char* kPackEnded = "数据打包终止!";
inline constexpr const char* kPieceDownloadFailed = "下载分包失败!";
}  // namespace qs::transport::texts

namespace qs::transport::texts {

// Resume of an interrupted upload
inline constexpr const char* kResumeCaption = "续传数据";
inline constexpr const char* kChoosePackage = "请选择需要续传的数据包!";
// kCannotConnect and kNoServerTask end with colons, followed by a server address and a task id
// respectively.
inline constexpr const char* kCannotConnect = "不能正确连接到服务器:";
inline constexpr const char* kNoServerTask = "服务器上不存在对应的任务taskid:";
// kDescribeTask and kDescribeBbq are labels ending in a colon, each followed by its value.
inline constexpr const char* kDescribeTask = "任务ID:";
inline constexpr const char* kDescribeBbq = "报表期:";
// kAskCancel has the same characters as kCancelRunning. They are separate constants, so changing
// one does not change the other.
inline constexpr const char* kAskCancel = "是否取消正在进行的操作？";

// Proxy settings dialog
inline constexpr const char* kProxyCaption = "设置代理服务器";
// kProxyHint1, kProxyHint2 and kProxyHint3 are consecutive pieces of one sentence. Each piece
// breaks mid-phrase, so they read correctly only when shown in order 1, 2, 3.
inline constexpr const char* kProxyHint1 = "当客户端访问Vendrel服务器时使用了代理，那么运行系统必须设置代理";
inline constexpr const char* kProxyHint2 =
    "才能正确的访问服务器，主要访问服务操作有:发布任务，上报数据，下载";
inline constexpr const char* kProxyHint3 = "数据，下载任务，脚本等.注意：此代理设置只对http代理有效";
// kProxyGroupHint is a single sentence with no trailing punctuation.
inline constexpr const char* kProxyGroupHint = "设置代理必须指定代理服务器地址和端口";

// The check before all units are uploaded
inline constexpr const char* kUnitsDisagree = "上报的报表户和报表户清单中的不一致，必须上报全部下级数据。";
// The head ends with an escaped double quote and the tail begins with one, so a unit name placed
// between them comes out quoted: 请确认"A"是否....
inline constexpr const char* kUnitMissingHead = "请确认\"";
inline constexpr const char* kUnitMissingTail = "\"是否没有录入完整或者没有上报？";

// Mail settings and the mail conventions
inline constexpr const char* kMustEnter = " 必须输入！";
// kMustEnter and kFaulty both start with a space and follow a field name such as kNamePop3Server,
// e.g. "POP3服务器" + " 必须输入！".
inline constexpr const char* kFaulty = " 有问题！";
inline constexpr const char* kNamePop3Server = "POP3服务器";
inline constexpr const char* kNamePop3Account = "e-mail帐号";
inline constexpr const char* kNamePop3Password = "帐号密码";
inline constexpr const char* kNameSmtpServer = "SMTP服务器";
inline constexpr const char* kNameSmtpAccount = "发送帐号";
inline constexpr const char* kNameMyEmail = "我的e-mail";
inline constexpr const char* kNameVerPassword = "验证密码";
inline constexpr const char* kNameUpEmail1 = "上级e-mail信箱1";
inline constexpr const char* kNameUpEmail2 = "上级e-mail信箱2";
// kTestSubject ends with a space, so text appended after the markers stays separated from them.
inline constexpr const char* kTestSubject = ">>>QUILLSTACK TEST<<< ";
inline constexpr const char* kTestBody = "测试SMTP参数。测试成功！";
// kTaskMailSubject below holds the same words plus a trailing space. A subject built from
// kTaskMailSubject therefore also starts with kTaskSubjectPrefix, so a prefix test using the
// shorter constant still matches.
inline constexpr const char* kTaskSubjectPrefix = "QUILLSTACK TASK";
inline constexpr const char* kDataSubjectMark = "QUILLSTACK DATA";
// kDataSubjectSuffix and kMailSubjectTail contain identical characters but are separate constants.
inline constexpr const char* kDataSubjectSuffix = "_vendrel_data";
inline constexpr const char* kSmtpSendFailed = "SMTP发送不成功！\r\n";
// This text is a complete sentence and takes no appended value.
inline constexpr const char* kUnreadableMailPassword = "保存的邮件密码无法解密，请重新输入。";

// Mail settings in force, and sending task packages
inline constexpr const char* kTaskMailSmtpMissing =
    "当前任务还没有配置e-mail发送(SMTP)参数，请执行主菜单[设置][当前任务e-mail参数]。";
// The two task-level texts end with "。", while kSystemMailSmtpMissing and kSystemMailPop3Missing
// have no closing full stop.
inline constexpr const char* kTaskMailPop3Missing =
    "当前任务还没有配置e-mail接收(POP3)参数，请执行主菜单[设置][当前任务e-mail参数]。";
inline constexpr const char* kSystemMailSmtpMissing =
    "您还没有配置e-mail发送(SMTP)参数，请执行主菜单[设置][系统默认e-mail参数]";
inline constexpr const char* kSystemMailPop3Missing =
    "您还没有配置e-mail接收(POP3)参数，请执行主菜单[设置][系统默认e-mail参数]";
// kConnectingServer opens a parenthesis without closing it. The caller appends the server and the
// closing ")".
inline constexpr const char* kConnectingServer = "正在连接服务器(";
// kCannotLogin, kSmtpSendFailed and the test-failure texts below end with CR LF, so a detail
// string appended after them starts on its own line.
inline constexpr const char* kCannotLogin = "不能登录服务器！！\r\n";
inline constexpr const char* kConnectedTo = "成功连接 ";
inline constexpr const char* kSendingTaskTo = "正在发送任务到";
inline constexpr const char* kTaskSentTo = "任务已成功发送到";
inline constexpr const char* kTaskMailSubject = "QUILLSTACK TASK ";
// Adjacent string literals are joined at compile time into one string. The space at the end of
// each piece separates the numbered steps 1, 2 and 3.
inline constexpr const char* kTaskMailBody =
    "这是上级下发Quillstack报表任务的邮件，不要删除！请按如下方法装入数据：1、将附件保存到某个目录下。 "
    "2、在Quillstack中只[报表收发] >> [装入任务] >> [从指定目录装入] "
    "3、选择您刚才存放附件的路径，装入报表任务。";

// Logging in for task mails
inline constexpr const char* kLoggingInMail = "正在登录邮件服务器";
inline constexpr const char* kConnectingMail = "正在连接服务器...";
inline constexpr const char* kMailServerSilent = "邮件服务器没有响应！";
inline constexpr const char* kAuthenticatingMail = "正在进行身份验证...";
inline constexpr const char* kMailLoginRefused = "登录服务器不成功！可能是帐号或密码不对。\r\n";
inline constexpr const char* kMailLoggedIn = "成功登陆邮件服务器!";
inline constexpr const char* kCheckingMailList = "正在检查邮件列表......";
// kMailboxHolds and kMails surround a count: "邮箱中有" + "5" + "封邮件。".
inline constexpr const char* kMailboxHolds = "邮箱中有";
inline constexpr const char* kMails = "封邮件。";

// The mail-settings dialog's tests
inline constexpr const char* kPop3TestCaption = "POP3测试";
// kPop3ConnectFailed, kPop3LoginFailed and kSmtpConnectFailed end with a full-width colon and CR
// LF, so the error detail appears on the next line.
inline constexpr const char* kPop3ConnectFailed = "连接POP3不成功：\r\n";
inline constexpr const char* kPop3LoginFailed = "登录POP3不成功：\r\n";
inline constexpr const char* kPop3TestPassed = "POP3测试通过！";
inline constexpr const char* kSmtpTestCaption = "SMTP测试";
inline constexpr const char* kSmtpConnectFailed = "连接SMTP服务器不成功：\r\n";
inline constexpr const char* kSmtpTestPassed = "SMTP测试通过！";
inline constexpr const char* kMailCheckCaption = "关闭";

// Submit-data wizard and its runs
inline constexpr const char* kSubmitCaption = "上报数据";
inline constexpr const char* kNoDataToSubmit = "没有可上报的数据！";
inline constexpr const char* kSubmitRoundedAsk = "您是否要上报舍位平衡状态下的数据?";
inline constexpr const char* kSubmitConfirmCaption = "请确定";
// The kTreeAsk pieces carry their own punctuation and line breaks. kTreeAskTail ends with two CR
// LF pairs, leaving a blank line, and kTreeAskYes and kTreeAskCancel each start with " ***" to
// open a choice line.
inline constexpr const char* kTreeAskHead = "您选择了";
inline constexpr const char* kTreeAskMiddle = "户的报表，您希望";
inline constexpr const char* kTreeAskTail = ",还是上报所选择的报表户？\r\n\r\n";
inline constexpr const char* kTreeAskYes = " ***选择【是】上报您所选择的报表户；\r\n ***选择【否】";
inline constexpr const char* kTreeAskCancel = "；\r\n ***选择【取消】中止上报。";
// kTreeScope1 to kTreeScope3 are three scope captions. Nothing in this header ties them to
// numbers, so whichever code maps a choice to a scope defines that order.
inline constexpr const char* kTreeScope1 = "上报本级(做为基层户上报)";
inline constexpr const char* kTreeScope2 = "上报本级及直接下级";
inline constexpr const char* kTreeScope3 = "上报全部";
inline constexpr const char* kChooseScope = "请选择上报哪些用户的数据";
inline constexpr const char* kSummariseFirst = "请先汇总再上报！";
inline constexpr const char* kNothingToSubmit = "没有可以上报的数据！";
inline constexpr const char* kChoosePeriods = "请选择需要上报的报表期！";
inline constexpr const char* kChooseWay = "请选择数据包的上报方式！";
// kNotSummarisedAsk and kNoDataAsk start with a space and follow a name supplied by the caller.
inline constexpr const char* kNotSummarisedAsk = " 的数据没有汇总，是否忽略？";
inline constexpr const char* kNoDataAsk = " 没有可上报的数据，是否忽略？";
inline constexpr const char* kDontAskAgainLong = "以后不再询问";
// This string and kYesNoButtons each hold two captions separated by CR LF. Splitting on "\r\n"
// gives two entries, e.g. {"忽略", "取消"}.
inline constexpr const char* kIgnoreCancelButtons = "忽略\r\n取消";
inline constexpr const char* kYesNoButtons = "是\r\n否";
inline constexpr const char* kUnitNotFound = "查找报表户失败！";
// The template has three %s conversions, and all three must be char strings. kOverwriteAllSeveral
// is the variant with no conversions.
inline constexpr const char* kOverwriteAllOne = "上级接收数据时替换%s(%s)的%s的全部数据";
inline constexpr const char* kOverwriteAllSeveral = "上级接收数据时替换这几期的全部数据";
// The template has one %s, e.g. with "2023年" it gives "正在处理 2023年 的数据...".
inline constexpr const char* kProcessingPeriod = "正在处理 %s 的数据...";
// kNoUnitsInPeriodHead ends with a space and kNoUnitsInPeriodTail begins with one, so the period
// name between them is spaced on both sides.
inline constexpr const char* kNoUnitsInPeriodHead = "在报表期 ";
inline constexpr const char* kNoUnitsInPeriodTail = " 中找不到满足要求的报表户";
inline constexpr const char* kSubmitStopped = "上报中止";
inline constexpr const char* kClickFinish = "请点击\"完成\"按钮退出";
inline constexpr const char* kChoosePackagePath = "请选择数据包的存放路径！";
inline constexpr const char* kCannotMakeFolder = "无法创建目录";
// The text begins with CR LF, so the file name placed before it stays alone on the preceding line.
inline constexpr const char* kNotValidFileName = "\r\n不是合法的文件名！";
inline constexpr const char* kPackingFiles = "正在打包数文件...";
inline constexpr const char* kSubmitDone = "数据上报完成。";
// kOverwriteAskHead ends with a space, and kOverwriteAskTail begins with CR LF, so the file name
// sits on its own line before the question.
inline constexpr const char* kOverwriteAskHead = "文件 ";
inline constexpr const char* kOverwriteAskTail = "\r\n已经存在，是否覆盖？";
inline constexpr const char* kChooseFtpDir = "请选择数据包在FTP服务器上的保存目录。";
inline constexpr const char* kEnterFileName = "请输入数据包的文件名。";
inline constexpr const char* kUploadingToFtp = "正在上报数据到FTP服务器...";
inline constexpr const char* kFtpUploadFailed = "上传失败！\r\n";
inline constexpr const char* kFtpHostEmpty = "FTP服务器地址不能为空。";
inline constexpr const char* kFtpPortEmpty = "FTP服务器端口号不能为空。";
inline constexpr const char* kFtpNotReady = "FTP参数未设置好或服务器未启动。";
inline constexpr const char* kSendingToSmtp = "正在上报数据到SMTP服务器...";
// kMailSubjectTail has the same characters as kDataSubjectSuffix.
inline constexpr const char* kMailSubjectTail = "_vendrel_data";
// The SMTP and FTP empty-field texts end differently: the SMTP ones use "！" and the FTP ones use
// "。".
inline constexpr const char* kSmtpHostEmpty = "SMTP服务器地址不能为空！";
inline constexpr const char* kSmtpPortEmpty = "SMTP服务器端口号不能为空！";
inline constexpr const char* kAccountEmpty = "帐号名不能为空！";
inline constexpr const char* kPasswordEmpty = "密码不能为空！";
inline constexpr const char* kSmtpConnectWrong = "连接失败，SMTP服务器地址或端口号设置不正确！";
inline constexpr const char* kSmtpAuthWrong = "验证失败，帐号名或密码不正确！";
inline constexpr const char* kMailboxEmpty = "上级邮箱地址不能为空！";
inline constexpr const char* kEnterServerUrl = "请输入服务器的URL地址！";
inline constexpr const char* kTaskNotOnServer = "在服务器上找不到对应的任务！";
inline constexpr const char* kTaskOutOfDate = "该任务在服务器上已经过时,请与系统管理员联系！";
inline constexpr const char* kEnterUnitCode = "请输入单位代码！";
inline constexpr const char* kServerLoginRefused = "无法登录！请重新输入用户名和密码！";
inline constexpr const char* kPackingFailed = "数据文件打包不成功！";
inline constexpr const char* kUploadingToServer = "正在上报数据到服务器...";
inline constexpr const char* kCancelRunAsk = "正在上报数据，是否取消？";

// The load-data wizard
inline constexpr const char* kLoadDataCaption = "装入数据";
inline constexpr const char* kChooseLoadWay = "请指定装入数据的方式!";
inline constexpr const char* kSubmitTimeColumn = "上报时间";
inline constexpr const char* kChooseFolderTitle = "选择目录";
inline constexpr const char* kChooseLoadFolder = "请选择数据包的装入位置！";
inline constexpr const char* kNoPackagesInFolder = "指定的目录下没有数据包!";
inline constexpr const char* kChooseFtpLoadDir = "请选择数据包在服务器上的装入目录：";
inline constexpr const char* kTaskNotOpen = "请确信任务已经打开！";
inline constexpr const char* kLoadTaskNotOnServer = "当前任务在服务器上不存在！";
inline constexpr const char* kTaskLoginFailed = "登录任务失败！";
inline constexpr const char* kAdminCannotDownload = "您是服务器管理员，不能进行下载数据！";
// kBaseUnitKind and kSummaryUnitKind are two unit-kind labels with no trailing punctuation, suited
// to a list column.
inline constexpr const char* kBaseUnitKind = "基层户";
inline constexpr const char* kSummaryUnitKind = "汇总户";
// Format: the account name.
inline constexpr const char* kNoUnitsOfAccount =
    "当前登录者:%s没有对应的填报户,请在服务器上设置该帐号的相关权限！";
inline constexpr const char* kNothingToDownload =
    "服务器上没有数据可供下载或者您没有下载任何单位的数据的权限！";
inline constexpr const char* kChooseDownloadUnit = "请选择您要装入哪个单位的数据！";
inline constexpr const char* kChooseLoadPeriods = "请选择要装入哪些报表期的数据！";
inline constexpr const char* kNameDownloadUnits = "请指定下载那些单位的数据！";
inline constexpr const char* kNoPackageToLoad = "没有可以装入的数据包！";
inline constexpr const char* kReadingLoadPackage = "正在读入数据包";
inline constexpr const char* kLoadDone = "数据装入完成。";
// Format: the count.
inline constexpr const char* kPackagesNotLoadedBox = "有%d个数据包没有被装入，具体请查看\"详细信息\"";
inline constexpr const char* kDownloadingFromFtp = "正在从服务器上下载数据...";
// kDownloadingFromServer ends with a space and kDataDots begins with one, so a unit name between
// them is spaced on both sides.
inline constexpr const char* kDownloadingFromServer = "正在从服务器下载 ";
inline constexpr const char* kDataDots = " 的数据...";
inline constexpr const char* kDownloadFailed = "数据下载失败!";
// kLoadingPrefix and kLoadedPrefix both end with a space and pair with kDataSuffix, e.g. "成功装入 " +
// "A" + " 的数据".
inline constexpr const char* kLoadingPrefix = "正在装入 ";
inline constexpr const char* kLoadedPrefix = "成功装入 ";
inline constexpr const char* kDataSuffix = " 的数据";
inline constexpr const char* kServerLoadDone = "装入数据完成。";
inline constexpr const char* kFromPackage = "从数据包：";
// The summary is built from pairs around a count: kLoadedUnits + n + kUnitsData, kOutsideListTaken
// + n + kOutsideListTakenEnd, and kPackagesHandled + n + kPackagesHandledEnd.
inline constexpr const char* kLoadedUnits = "共装入 ";
inline constexpr const char* kUnitsData = " 户的数据";
inline constexpr const char* kToTargetTask = "到目的任务：";
inline constexpr const char* kOutsideListTaken = "其中不在报表户清单中的有 ";
inline constexpr const char* kOutsideListTakenEnd = " 户,这些报表户已被装入.";
// This text ends with a colon so that the list of rejected units can follow it.
inline constexpr const char* kRefusedUnits = "不在报表户清单中而被拒收的有:";
inline constexpr const char* kPackagesHandled = "共处理了 ";
inline constexpr const char* kPackagesHandledEnd = " 个数据包。";
// Format: the count.
inline constexpr const char* kPackagesNotLoadedLog = "有%d个数据包没有被装入，他们是：";
// This text has the same characters as kAskCancel.
inline constexpr const char* kCancelRunning = "是否取消正在进行的操作？";
// If it is shown as a Windows control caption, "&D" marks D as the access key and the ampersand
// itself is not displayed. kDeleteDocument also uses &D.
inline constexpr const char* kDetails = "详细信息(&D)";

}  // namespace qs::transport::texts

namespace qs::transport::texts {

// Task packages
inline constexpr const char* kBadTaskPackage = "非法任务包！";
inline constexpr const char* kNotATaskPackage = "这不是一个合法的任务包！";
inline constexpr const char* kPackingTaskFiles = "打包任务文件...";
// kTaskFilesPacked ends with CR LF, so text that follows begins on a new line.
inline constexpr const char* kTaskFilesPacked = "以上文件已打包\r\n";
inline constexpr const char* kPackingTaskFilesServer = "正在打包文件....";
inline constexpr const char* kPackingReport = "正在打包报表:";
// kReportPackedBefore and kReportPackedAfter surround a report name. kPackingReport ends with a
// colon for the same name.
inline constexpr const char* kReportPackedBefore = "报表:";
inline constexpr const char* kReportPackedAfter = "打包完成!";

// Publishing a task
inline constexpr const char* kUploadingTask = "正在上传任务包...";
inline constexpr const char* kUploadDone = "上传完毕。";
inline constexpr const char* kTaskPublishedToFtp = "任务包已成功发布到指定的FTP服务器上！";
inline constexpr const char* kCollectingMailboxes = "正在收集下级信箱...";
// kTaskMailedBefore and kTaskMailedAfter surround a mailbox count. kTaskMailedBefore has the same
// characters as kTaskSentTo.
inline constexpr const char* kTaskMailedBefore = "任务已成功发送到";
inline constexpr const char* kTaskMailedAfter = "个下级信箱！";
inline constexpr const char* kNoSubordinateMailboxes = "用户列表中找不到下级信箱！";

// Loading a task
inline constexpr const char* kCloseSameTask =
    "当前打开的任务与要装载的任务源自同一任务\r\n是否关闭当前任务并继续？";
// The text begins with CR LF, so the task name label starts a new line after the question above
// it.
inline constexpr const char* kDescribeName = "\r\n任务名称：";
inline constexpr const char* kDescribePath = "路　　径：";
inline constexpr const char* kDescribeGuid = "ＧＵＩＤ：";
inline constexpr const char* kDescribeVersion = "version ：";
// The comparison question is built from pieces: kPackageTask + name + kAndRegisteredTask + name +
// kChooseHandling.
inline constexpr const char* kPackageTask = "待装入任务";
inline constexpr const char* kAndRegisteredTask = "与已注册任务";
inline constexpr const char* kChooseHandling = "源自同一任务，是否选择处理方法？";
// kSameStructureBefore and kSameStructureAfter form a question of the same kind, with the task
// detail placed between them.
inline constexpr const char* kSameStructureBefore = "待装入任务与已注册任务";
inline constexpr const char* kSameStructureAfter = "数据结构相同，是否需要更新原任务？";
inline constexpr const char* kConfirmCaption = "请确认";
inline constexpr const char* kKeepAnalysis = "不更新分析表";
inline constexpr const char* kUpdateButton = "更新";
inline constexpr const char* kCancelButton = "取消";
inline constexpr const char* kNoTaskFolder = "请指定任务保存在何处！";
// The CR LF splits the message into a statement and a second-line instruction. The two overwrite
// questions below use the same layout.
inline constexpr const char* kActiveTaskThere = "您指定的路径下已经保存了相同名称的活动任务！\r\n请重新指定";
inline constexpr const char* kOverwriteOtherStructure =
    "您指定的路径下已经保存了相同名称但数据结构不同的非活动任务！\r\n是否覆盖此任务（数据也会被覆盖）？";
inline constexpr const char* kOverwriteSameStructure =
    "您指定的路径下已经保存了相同名称且数据结构相同的非活动任务！\r\n是否覆盖此任务（数据不会被覆盖）？";
inline constexpr const char* kCannotDeleteTaskFolder = "不能删除任务目录：";
inline constexpr const char* kCannotCreateTaskFolder = "不能创建任务文件夹：";
inline constexpr const char* kNoUpdateScript =
    "无法导入旧任务中的数据\r\n升级需要的脚本不存在！\r\n您可以手工导入以前数据";
inline constexpr const char* kWarningCaption = "警告";
inline constexpr const char* kLoadTaskCaption = "装入任务";
inline constexpr const char* kNewTaskFolderPrompt = "请指定任务的保存路径:";
inline constexpr const char* kActionPrompt = "处理方式:";
// kActionReplace, kActionReplaceImport, kActionSaveForLater and kActionDiscard are four separate
// action captions shown under kActionPrompt.
inline constexpr const char* kActionReplace = "注销旧任务，注册新任务";
inline constexpr const char* kActionReplaceImport = "注销旧任务，注册新任务并导入旧任务的数据";
inline constexpr const char* kActionSaveForLater = "另存任务包，以后处理";
inline constexpr const char* kActionDiscard = "抛弃任务包";
inline constexpr const char* kSaveTaskTo = "保存任务到:";
inline constexpr const char* kChoosePath = "请选择路径！";
inline constexpr const char* kPublishTaskCaption = "发布任务";
inline constexpr const char* kWithAnalysis = "发送所有可见的报表，包括分析表";
inline constexpr const char* kWithoutAnalysis = "发送所有可见的报表，不包括分析表";
inline constexpr const char* kAskAnalysis = "是否发送分析表";
// The caption contains the package extension QZW inside its parentheses.
inline constexpr const char* kTaskPackageFilter = "任务包(*.QZW)";

// The task wizards' pages
inline constexpr const char* kPublishWayHeader = "请选择任务发布方式";
inline constexpr const char* kLoadWayHeader = "请选择任务装入方式";
inline constexpr const char* kMailToSubordinates = "发布任务到下级信箱";
inline constexpr const char* kOnlyDirectSubordinates = "仅发送给直接下级";
inline constexpr const char* kEnterPackageName = "请输入任务包的文件名";
inline constexpr const char* kPackagePathLabel = "存放任务包的路径";
inline constexpr const char* kEnterPackageNameBang = "请输入任务包的文件名！";
inline constexpr const char* kChooseFtpDirAndName = "请选择FTP服务器目录和任务包格式";
// kInvalidFileName ends with a colon for the rejected name. kInvalidPackageName below does the
// same.
inline constexpr const char* kInvalidFileName = "无效的文件名:";
inline constexpr const char* kOverwriteExisting = "文件已存在是否要覆盖？";
// The text ends with CR LF, so the exception text appended after it starts on its own line.
inline constexpr const char* kCannotAccessDir = "不能访问指定的目录！出现以下异常：\r\n";
inline constexpr const char* kPublishingTask = "正在发布任务请稍等...";
inline constexpr const char* kTaskPublishDone = "任务发布完成！请按“完成”按钮退出。";
inline constexpr const char* kEnterTaskOrPackage = "请输入任务路径或者任务包的文件名";
inline constexpr const char* kTaskOrPackageLabel = "任务路径或者任务包的文件名";
inline constexpr const char* kNoPackageGiven = "没有指定任务包或指定的任务包不存在！";
inline constexpr const char* kChooseFtpPackage = "请选择FTP服务器上的任务包";
inline constexpr const char* kFtpPackageLabel = "任务包";
inline constexpr const char* kDeleteFtpPackage = "当成功装入任务包后从服务器上删除数据包";
inline constexpr const char* kInvalidPackageName = "无效的任务包名:";
// kCannotDownloadBefore and kCannotDownloadAfter surround a file name. The after-part ends with CR
// LF so that the exception follows on a new line.
inline constexpr const char* kCannotDownloadBefore = "不能下载文件:";
inline constexpr const char* kCannotDownloadAfter = "出现以下异常：\r\n";
inline constexpr const char* kNewTaskFolderHeader = "请指定新任务的保存路径";
inline constexpr const char* kTaskFolderDialogTitle = "请指定任务保存的路径";
inline constexpr const char* kOlderVersionHeader = "本地存在老版本的任务，请选择想要进行的操作。";
inline constexpr const char* kLoadingTask = "正在装入任务请稍等...";
// kMailsReceived tells the user to press Finish, while kMailsReceivedLog is the shorter form
// without that instruction.
inline constexpr const char* kMailsReceived = "接收完毕！请按“完成”按钮退出。";
inline constexpr const char* kMailsReceivedLog = "接收完毕！";

// Tasks loaded from and published to the report server
inline constexpr const char* kServerParamsHeader = "服务器参数设置";
inline constexpr const char* kServerUrlLabel = "服务器的URL地址：";
inline constexpr const char* kPublishUrlLabel = "URL地址：";
inline constexpr const char* kUseSsl = "使用SSL安全连接";
inline constexpr const char* kServerUrlEmpty = "服务器的 URL 地址不能为空！";
inline constexpr const char* kPublishUrlEmpty = "服务器地址不能为空！";
inline constexpr const char* kNoTaskGroups = "服务器上没有任务组！";
inline constexpr const char* kChooseLoadGroupHeader = "请选择待装入任务包的任务组";
inline constexpr const char* kChooseLoginGroup = "请选择您要登录的任务组：";
inline constexpr const char* kTaskGroupLabel = "任务组：";
inline constexpr const char* kUserLabel = "用户名：";
inline constexpr const char* kPasswordLabel = "密  码：";
inline constexpr const char* kRememberPassword = "记住密码";
inline constexpr const char* kUserEmpty = "用户名不能为空！";
inline constexpr const char* kChooseTaskHeader = "请选择您要装入任务";
inline constexpr const char* kChooseTaskPrompt = "请选择您要装入的任务：";
// kGroupHasNoTaskBefore and kGroupHasNoTaskAfter surround a group name: "任务组" + "G" + "中没有任务！".
inline constexpr const char* kGroupHasNoTaskBefore = "任务组";
inline constexpr const char* kGroupHasNoTaskAfter = "中没有任务！";
inline constexpr const char* kChooseTaskToLoad = "请选择您要装入的任务！";
inline constexpr const char* kDownloadingTask = "正在从服务器下载任务...";
inline constexpr const char* kTaskDownloaded = "下载完毕！";
inline constexpr const char* kOverwriteLocalTask =
    "本地存在相同的活动任务，是否覆盖本地任务？\r\n注意：在您决定覆盖前，请先备份任务！";
inline constexpr const char* kSaveTaskAsHeader = "任务保存为：";
inline constexpr const char* kBrowseButton = "浏览...";
inline constexpr const char* kChooseSavePlace = "请选择或输入任务的保存位置！";
// kTaskFolderExistsBefore and kTaskFolderExistsAfter surround a task name. The after-part starts
// with CR LF, so the refusal goes on a second line.
inline constexpr const char* kTaskFolderExistsBefore = "任务：";
inline constexpr const char* kTaskFolderExistsAfter = "\r\n已经存在，不能覆盖！";
inline constexpr const char* kSaveTaskTitle = "保存任务";
inline constexpr const char* kUnpackingTask = "正在解压缩任务包...";
inline constexpr const char* kTaskLoadStopped = "任务装入终止！";
inline constexpr const char* kUnpacked = "解压缩完毕！";
inline constexpr const char* kLoadingTaskWait = "正在装入任务，请稍等...";
inline constexpr const char* kCancelTaskLoad = "正在装入任务，是否取消？";
inline constexpr const char* kTaskExistsHeader = "提示：该任务在服务器上已经存在，请决定是否更新。";
inline constexpr const char* kTaskTitleLabel = "任务标题：";
inline constexpr const char* kPublishDateLabel = "发布时间：";
inline constexpr const char* kOwnerGroupLabel = "所属任务组：";
inline constexpr const char* kGroupDescriptionLabel = "任务组描述：";
inline constexpr const char* kSyncBiBox = "同步到Corvath服务器";
inline constexpr const char* kAskUpdateTask = "您是否要更新该任务？";
inline constexpr const char* kChooseGroupHeader = "选择任务组";
inline constexpr const char* kChooseGroupPrompt = "请选择任务包所属的任务组，或者填入新的任务组名：";
// The CR LF splits the message into the error and the instruction that follows it.
inline constexpr const char* kGroupNameEmpty = "任务组的名字不能为空！\r\n请选择任务组，或填入新的任务组名。";
inline constexpr const char* kAskCreateGroup = "您是否要创建新任务组：";
inline constexpr const char* kChooseBiHeader = "请选择要同步的Corvath服务器";
inline constexpr const char* kSelectAll = "全选";
inline constexpr const char* kSelectNone = "全不选";
inline constexpr const char* kChooseBiSource = "请选择BI源!";
inline constexpr const char* kPackingTask = "正在打包任务...";
inline constexpr const char* kFilesPacked = "以上文件已打包！";
inline constexpr const char* kTaskPackedHint = "任务打包完成！";
// The *Log texts begin with CR LF and end with "。", while the matching *Hint texts end with "！"
// and have no line break.
inline constexpr const char* kTaskPackedLog = "\r\n任务打包完成。";
inline constexpr const char* kPublishingTaskNow = "正在发布任务...";
inline constexpr const char* kUpdatingTask = "正在更新任务...";
inline constexpr const char* kPublishedHint = "发布任务完成！";
inline constexpr const char* kPublishedLog = "\r\n任务已成功发布。";
inline constexpr const char* kUpdatedHint = "任务更新成功！";
inline constexpr const char* kUpdatedLog = "\r\n任务已成功更新。";
inline constexpr const char* kCompleted = "已完成";
inline constexpr const char* kPublishingTaskWait = "正在发布任务，请稍等...";
inline constexpr const char* kCancelTaskPublish = "正在发布任务，您是否取消？";

// Analysis-table packages
inline constexpr const char* kNoApkReports = "没有可以发布的报表";
// kApkBadName, kApkNotAnalysis and kApkCannotPublish follow a report name supplied by the caller.
inline constexpr const char* kApkBadName = "不合法!";
inline constexpr const char* kApkNotAnalysis = "不是分析报表!";
inline constexpr const char* kApkCannotPublish = "不能发布";
inline constexpr const char* kApkMissing = "报表包文件(*.APK)不存在!";
inline constexpr const char* kApkInvalid = "不合法的报表包!";
inline constexpr const char* kApkLoaded = "成功装入:";
inline constexpr const char* kApkIgnored = "不是合法报表，已被忽略!";
inline constexpr const char* kApkAskCaption = "请确定";
inline constexpr const char* kApkAskOverwrite = "已存在,是否覆盖?";
// kApkAskRenameBefore and kApkAskRenameAfter surround a report name to form one question.
inline constexpr const char* kApkAskRenameBefore = "已存在与基本表同名报表";
inline constexpr const char* kApkAskRenameAfter = ",是否重命名?";
// kDoNotAskAgain has the same characters as kDontAskAgainLong.
inline constexpr const char* kDoNotAskAgain = "以后不再询问";
// kApkOverwrite, kApkRename, kApkIgnore and kApkStop are four separate button captions for the
// ask-overwrite and ask-rename questions.
inline constexpr const char* kApkOverwrite = "覆盖";
inline constexpr const char* kApkRename = "自动换名";
inline constexpr const char* kApkIgnore = "忽略";
inline constexpr const char* kApkStop = "停止";
// The text ends with CR LF, so the format detail appended after it starts a new line.
inline constexpr const char* kApkBadFormat = "非法报表格式!\r\n";
inline constexpr const char* kApkNotAnalysisTable = "不是分析表";
// kApkCheckFailedBefore and kApkCheckFailedAfter surround a report name, and the list of errors
// follows them.
inline constexpr const char* kApkCheckFailedBefore = "在装载报表";
inline constexpr const char* kApkCheckFailedAfter = "时发现以下错误:";
inline constexpr const char* kApkCannotCopy = "不能复制报表文件:";

// Document publishing
inline constexpr const char* kPublishDocCaption = "发布文档";
// kPublishTypeReport, kPublishTypeChart and kPublishTypeFile are three type names, matching
// kTypeColumn in the document list.
inline constexpr const char* kPublishTypeReport = "报表";
inline constexpr const char* kPublishTypeChart = "统计图";
inline constexpr const char* kPublishTypeFile = "文档";
inline constexpr const char* kReportsToHtml = "正在将报表转换成Html文档...";
inline constexpr const char* kConvertingReport = "正在转换报表";
// kReportPrefix and kChartPrefix end with a full-width colon and are followed by an item name.
inline constexpr const char* kReportPrefix = "报表：";
inline constexpr const char* kConverted = "转换完成！";
inline constexpr const char* kReportsToHtmlDone = "报表转换成Html文档完成！";
inline constexpr const char* kChartsToJpg = "正在将统计图转换成jpg文档...";
inline constexpr const char* kConvertingChart = "正在转换统计图";
inline constexpr const char* kChartPrefix = "统计图：";
inline constexpr const char* kChartsToJpgDone = "统计图转换成jpg文档完成！";
inline constexpr const char* kNoDocumentToPublish =
    "没有可发布的文档，请按\"添加按钮\"添加文档，或按\"取消\"按钮，退出！";
// kEmptyServerUrl has the same characters as kServerUrlEmpty.
inline constexpr const char* kEmptyServerUrl = "服务器的 URL 地址不能为空！";
inline constexpr const char* kShowDocHeader = "文档名和类型的显示";
inline constexpr const char* kShowDocHint = "请您确定待发布文档的名称和类型";
inline constexpr const char* kDocumentsBelow = "待发布的文档如下：";
inline constexpr const char* kDocColumn = "文档";
inline constexpr const char* kTypeColumn = "类型";
// "&A" and "&D" mark access-key letters in the button captions.
inline constexpr const char* kAddDocument = "添加文档(&A)";
inline constexpr const char* kDeleteDocument = "删除文档(&D)";
inline constexpr const char* kChooseDocuments = "请选择要发布的文档";
inline constexpr const char* kParamHeader = "参数设置";
inline constexpr const char* kParamHint = "报表服务器的参数设置。";
// kParamUrl begins with a space, unlike its sibling labels kParamUser and kParamPass.
inline constexpr const char* kParamUrl = " URL地址：";
inline constexpr const char* kParamUser = "用户名：";
// kParamPass holds two ASCII spaces between its two characters, as kPasswordLabel does.
inline constexpr const char* kParamPass = "密  码：";
// Our text: the page asked for an upload to another server.
inline constexpr const char* kNotServerAddress = "不是报表服务器的地址:";

}  // namespace qs::transport::texts
