// The clipboard's bookkeeping and text forms, kept apart from Qt: how nested openings share one opening
// and empty the clipboard once, and which text a paste gets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qs::winkit {

// The MIME type of the program's own clipboard text: GBK bytes, as its files hold them. The desktop
// gets the same text as UTF-8 plain text beside it.
inline constexpr const char* kGbkTextMime = "application/x-quillstack-gbk-text";

// Clipboard texts are zero-terminated strings: the text ends at the first NUL.
std::string_view UpToNul(std::string_view data) noexcept;

// The program's own text data (GBK bytes) as UTF-8, and UTF-8 text as that data.
std::string TextFromGbkData(std::string_view gbk);
std::string GbkDataFromText(std::string_view utf8);

// The text a paste gets from what the clipboard holds: the desktop's UTF-8 text when there is one (it
// holds every character), else the program's own GBK text, else the empty text.
std::string ChooseClipboardText(const std::optional<std::string>& utf8, const std::optional<std::string>& gbk);

// The open count of the clipboard and whether it was emptied during the current opening.
class ClipboardOpening {
public:
    // Counts one opening; true for the first, which must really open the clipboard.
    bool Open() noexcept;
    // Ends one opening; true when it was the last, which must really close. Nothing when not open.
    bool Close() noexcept;
    // Before a write: true when the clipboard must be emptied now (open and not yet emptied during
    // this opening); remembers that it was.
    bool Adding() noexcept;

    bool IsOpen() const noexcept { return m_count > 0; }
    int Count() const noexcept { return m_count; }

private:
    int m_count = 0;
    bool m_emptied = false;
};

}  // namespace qs::winkit
