/*
 * Reads and writes the menu sections of the menu definition file. ReadMenuSection finds the
 * section's start line, then ReadElements reads one element a line through TLineReader. It
 * recurses into each submenu until that submenu's end line. MenuAttribute pulls the Caption and
 * Command values out of an element's text. WriteMenuSection writes elements back in the same line
 * form, quoting values with Quoted, so its output reads back to the same tree. A missing end line
 * either raises or, with an error string given, stops the reading at every level and keeps what
 * was read.
 */
#include "shell/MenuFile.h"

#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

namespace qs::shell {

namespace {

// The file's lines: a line ends at LF, CR is dropped, a zero byte ends the line's text.
class TLineReader {
public:
    explicit TLineReader(std::string_view text) : m_text(text) {}
    bool Eof() const { return m_pos >= m_text.size(); }
    std::string Next()
    {
        if (Eof()) throw Exception("Eof!");
        // Without a further LF the line runs to the text's end; m_pos then passes the end, so Eof
        // holds. A text ending in LF gives no empty last line.
        const std::size_t end = std::min(m_text.find('\n', m_pos), m_text.size());
        std::string line;
        // A zero byte stops the copying, but the rest up to LF is still skipped.
        for (std::size_t i = m_pos; i < end && m_text[i] != '\0'; ++i)
            if (m_text[i] != '\r') line += m_text[i];
        m_pos = end + 1;
        return line;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Reads elements up to the end line; an element line loses its first and last character (the brackets).
// A missing end line raises, or with error given ends the reading there (false) keeping what was read.
bool ReadElements(TLineReader& lines, const std::string& endLine, bool submenu,
                  std::vector<TMenuElement>& out, std::string* error)
{
    for (;;) {
        if (lines.Eof()) {
            const std::string text = submenu ? "配置文件错误:找不到\"" + endLine + "\"标记!" : "Eof!";
            if (!error) throw Exception(text);
            *error = text;
            return false;
        }
        const std::string line = lib::Trim(lines.Next());
        if (line == endLine) return true;
        // Lines of two characters or fewer (blank, "<>") carry no element and are skipped.
        if (line.size() <= 2) continue;
        const std::string element = line.substr(1, line.size() - 2);
        TMenuElement item;
        // rfind at position 0 is a prefix test: only an element that begins with "Caption=" is an
        // item.
        if (element.rfind("Caption=", 0) == 0) {
            item.Caption = MenuAttribute(element, "Caption");
            item.Command = lib::Trim(MenuAttribute(element, "Command"));
            out.push_back(std::move(item));
            continue;
        }
        // A submenu's name is its text up to the first blank; without a blank the whole text is
        // the name and it has no attributes.
        const std::size_t blank = element.find(' ');
        item.Name = element.substr(0, blank);
        const std::string rest = blank == std::string::npos ? std::string() : element.substr(blank + 1);
        item.Caption = MenuAttribute(rest, "Caption");
        item.Command = lib::Trim(MenuAttribute(rest, "Command"));
        item.Submenu = true;
        const bool complete = ReadElements(lines, "</" + item.Name + ">", true, item.Children, error);
        out.push_back(std::move(item));
        // A cut submenu is still kept with the children read so far; the false return then ends
        // every enclosing level without reading more lines.
        if (!complete) return false;
    }
}

}  // namespace

std::string MenuAttribute(std::string_view attributes, std::string_view name)
{
    std::size_t pos = 0;
    while (pos < attributes.size()) {
        while (pos < attributes.size() && attributes[pos] == ' ') ++pos;
        const std::size_t eq = attributes.find('=', pos);
        if (eq == std::string_view::npos) break;
        const std::string_view key = attributes.substr(pos, eq - pos);
        std::string value;
        pos = eq + 1;
        if (pos < attributes.size() && attributes[pos] == '"') {
            // Example: Caption="a ""b""" Command=Open gives Caption a "b" and Command Open; a
            // quote left unclosed takes the rest of the text.
            for (++pos; pos < attributes.size(); ++pos) {
                if (attributes[pos] != '"') {
                    value += attributes[pos];
                } else if (pos + 1 < attributes.size() && attributes[pos + 1] == '"') {
                    value += '"';
                    ++pos;
                } else {
                    ++pos;
                    break;
                }
            }
        } else {
            const std::size_t end = std::min(attributes.find(' ', pos), attributes.size());
            value = attributes.substr(pos, end - pos);
            pos = end;
        }
        // Keys compare without regard to case, and the first pair with that key wins.
        if (enc::SameText(key, name)) return value;
    }
    return {};
}

namespace {

// A value in double quotes, a quote inside doubled.
std::string Quoted(const std::string& value)
{
    std::string out = "\"";
    for (const char ch : value) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

void WriteElements(const std::vector<TMenuElement>& elements, std::string& out)
{
    for (const TMenuElement& e : elements) {
        // An empty command is left out, and MenuAttribute reads an absent Command as "", so the
        // round trip keeps it.
        const std::string command = e.Command.empty() ? std::string() : " Command=" + Quoted(e.Command);
        if (!e.Submenu) {
            // Items are written starting with "Caption=", so ReadElements reads them back as items
            // and not as submenus.
            out += "<Caption=" + Quoted(e.Caption) + command + ">\n";
            continue;
        }
        out += "<" + e.Name + " Caption=" + Quoted(e.Caption) + command + ">\n";
        WriteElements(e.Children, out);
        out += "</" + e.Name + ">\n";
    }
}

}  // namespace

std::string WriteMenuSection(const std::vector<TMenuElement>& elements, std::string_view section)
{
    std::string out = "<" + std::string(section) + ">\n";
    WriteElements(elements, out);
    return out + "</" + std::string(section) + ">\n";
}

std::optional<std::vector<TMenuElement>> ReadMenuSection(std::string_view text, std::string_view section,
                                                         std::string* error)
{
    TLineReader lines(text);
    const std::string start = "<" + std::string(section) + ">";
    while (!lines.Eof()) {
        // The start line must match exactly (CR already dropped), with no blanks around it; only
        // the first such section is read.
        if (lines.Next() != start) continue;
        std::vector<TMenuElement> elements;
        // The result of ReadElements is ignored: with error given, a cut section is still returned
        // along with the text in error.
        ReadElements(lines, "</" + std::string(section) + ">", false, elements, error);
        return elements;
    }
    return std::nullopt;
}

}  // namespace qs::shell
