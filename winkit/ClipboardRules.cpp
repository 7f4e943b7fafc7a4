/*
 * Counts nested clipboard openings so that only the outermost one opens, closes and empties the
 * clipboard, and converts the program's GBK clipboard bytes to and from UTF-8, cutting each at the
 * first NUL.
 */
#include "winkit/ClipboardRules.h"

#include "platform/encoding/Gbk.h"

namespace qs::winkit {

std::string_view UpToNul(std::string_view data) noexcept
{
    const std::size_t nul = data.find('\0');
    return nul == std::string_view::npos ? data : data.substr(0, nul);
}

std::string TextFromGbkData(std::string_view gbk) { return enc::GbkToUtf8(UpToNul(gbk)); }

std::string GbkDataFromText(std::string_view utf8) { return enc::Utf8ToGbk(UpToNul(utf8)); }

std::string ChooseClipboardText(const std::optional<std::string>& utf8, const std::optional<std::string>& gbk)
{
    // A UTF-8 entry wins whenever it is present, even when it is empty.
    if (utf8) return std::string(UpToNul(*utf8));
    if (gbk) return TextFromGbkData(*gbk);
    return {};
}

bool ClipboardOpening::Open() noexcept
{
    const bool first = m_count == 0;
    // Only the outermost opening resets the flag, so Adding empties at most once per outermost
    // opening.
    if (first) m_emptied = false;
    ++m_count;
    return first;
}

bool ClipboardOpening::Close() noexcept
{
    // An unmatched Close leaves the count at zero.
    if (m_count == 0) return false;
    return --m_count == 0;
}

bool ClipboardOpening::Adding() noexcept
{
    if (m_count == 0 || m_emptied) return false;
    m_emptied = true;
    return true;
}

}  // namespace qs::winkit
