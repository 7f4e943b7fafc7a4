// The remembered texts of a history combo box: kept in the registry under the current user, in one
// string value named after the control, each entry followed by CR LF, the most recent first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::winkit {

// The entries of a stored history (empty pieces dropped).
std::vector<std::string> SplitHistory(std::string_view stored);
// The stored form: every entry followed by CR LF.
std::string JoinHistory(const std::vector<std::string>& entries);
// A text has been used: an equal entry (ignoring case) goes, the text comes first (an empty text is not
// added); then the list is cut to maxCount entries, the oldest going.
void PushHistory(std::vector<std::string>& entries, const std::string& text, int maxCount);

// The history under HKEY_CURRENT_USER + key, value valueName; empty when the key does not exist (it is
// never created by reading). Registry failures give an empty history.
std::vector<std::string> ReadHistory(std::string_view key, std::string_view valueName);
// Writes it there, creating the key when missing; false when the registry could not be written.
bool WriteHistory(std::string_view key, std::string_view valueName, const std::vector<std::string>& entries);

}  // namespace qs::winkit
