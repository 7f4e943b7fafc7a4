// The texts of the key-tax-source imports that reach the user.
#pragma once

namespace qs::imports::texts {

inline constexpr char kAccumFile[] = "SDMSACCUMULATE.INI";
inline constexpr char kCountMismatch[] = "本期指标表元和累计指标表元数目不匹配！";
inline constexpr char kForeignCellHead[] = "指标定义出错！出现了非";
inline constexpr char kForeignCellTail[] = "报表的指标！";
inline constexpr char kNoField[] = "invalid cell! can not get field from the cell!";
inline constexpr char kProgressHead[] = "正在计算累计值（共有";
inline constexpr char kProgressTail[] = "户数据需要计算）";

}  // namespace qs::imports::texts
