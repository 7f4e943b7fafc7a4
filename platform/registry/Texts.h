// Texts of the registry stand-in. Failures of this layer carry English texts, as the platform's did.
#pragma once

namespace qs::reg {

inline constexpr const char* kDamagedFile = "damaged registry file: ";
inline constexpr const char* kCannotRead = "can not read registry file ";
inline constexpr const char* kCannotWrite = "can not write registry file ";
inline constexpr const char* kCannotLock = "can not lock registry folder ";
inline constexpr const char* kInvalidDataType = "Invalid data type for '%s'";
inline constexpr const char* kFailedToSetData = "Failed to set data for '%s'";

inline constexpr const char* kLocalMachine = "HKEY_LOCAL_MACHINE";
inline constexpr const char* kCurrentUser = "HKEY_CURRENT_USER";

}  // namespace qs::reg
