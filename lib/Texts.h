// Texts of the common library shown to users or carried in its error messages, kept together so that
// they can be checked in one place.
#pragma once

namespace qs::lib::texts {

// Elapsed-time units of progress displays.
inline constexpr const char* kSecond = "秒";
inline constexpr const char* kMinute = "分";
inline constexpr const char* kHour = "小时";

// Stream readers.
inline constexpr const char* kEofLine = "Eof!";
inline constexpr const char* kEof = "Eof";
inline constexpr const char* kNotFindPrefix = "not find ";

// Integer list.
inline constexpr const char* kIntListIndex = "List index out of bounds (%d)";

// Ciphers (numbers are inserted between the two halves).
inline constexpr const char* kKeyTooShortBefore = "Key must be at least ";
inline constexpr const char* kKeyTooShortAfter = " bytes long.";
inline constexpr const char* kNotMultipleBefore = "Ciphertext is not a multiple of ";
inline constexpr const char* kNotMultipleAfter = " bytes.";
inline constexpr const char* kStreamNotMultipleBefore = "Ciphertext length is not a multiple of ";
inline constexpr const char* kStreamNotMultipleAfter = ".";
inline constexpr const char* kBadScramblerKey = "The password key must be 16 hexadecimal digits.";

// The strict integer conversion.
inline constexpr const char* kNotValidIntegerBefore = "'";
inline constexpr const char* kNotValidIntegerAfter = "' is not a valid integer value";

}  // namespace qs::lib::texts
