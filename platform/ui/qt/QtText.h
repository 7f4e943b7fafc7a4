// Text crosses into Qt here: strings in memory are UTF-8, widgets take QString.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace qs::ui {

inline QString ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string ToUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace qs::ui

namespace qs {

// The short forms every window uses for its texts (UTF-8 both ways).
inline QString Q(const std::string& utf8) { return ui::ToQString(utf8); }
inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
inline std::string S(const QString& text) { return ui::ToUtf8(text); }

}  // namespace qs
