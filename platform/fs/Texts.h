// Texts of the file-system stand-in. Failures of this layer carry English texts.
#pragma once

namespace qs::fs {

inline constexpr const char* kUnableToCreateDirectory = "Unable to create directory";
inline constexpr const char* kUnsafeName = "unsafe file name: ";
inline constexpr const char* kNoProgramDir = "cannot find the program folder";

}  // namespace qs::fs
