// The option set of a task.
#pragma once

#include <cstdint>
#include <string>

namespace qs::api {

class TTaskOption {
public:
    bool CopyBBHFromPriorBBQ = false;
    std::uint8_t DefaultRegMode = 0;
    std::uint8_t DeleteNodeOpt = 1;
    std::uint8_t UpLoadErrUserMode = 1;
    std::uint8_t RecieveUnExistUserMode = 1;
    bool AutoDoD2Table = true;
    std::string UserIdTitle = "单位代码";
    std::string UserNameTitle = "单位名称";
    std::uint8_t BalanceDegree = 2;  // 0 标准, 1 较深, 2 深入
    bool checkusername = true;
    bool IgnoreInvisibleRptData = false;
    bool DeleteHzWhenSubmit = true;
    bool PlanarHjAsXiaoJi = true;
    std::string hzUserTitle;
    std::string baseUserTitle;
    bool promtDataChanged = false;
    std::uint8_t defaultDec = 0;
    std::uint8_t DefaultLen = 0;
    char DefaultType = 0;  // the type letter of new cells; 0 = none
    bool NeedAuditNote = false;
    bool ignoreAuditNoteExp = false;
    std::uint8_t Reserved = 0;  // kept for its users
    bool uploadCheckInfoAudit = false;
    bool CheckXxbEmpty = true;
    bool IsSubmitAllInBbhList = false;
    bool IsShowAuditExpInDetail = true;
    bool IsShowAuditExpInList = true;
    // What a submission takes: 0 ask first (上报前提示), 1 own unit as a base unit, 2 own unit and its direct
    // subordinates, 3 all, 4 the selected units. Kept in the option text.
    std::uint8_t UpLoadOption = 1;

    void Assign(const TTaskOption& source) { *this = source; }
};

}  // namespace qs::api
