// TStringMap: named text values with a text form of "name" KvSep "value" pairs separated by LineSep.
// Names are unique ignoring case (the program's one text comparison) and keep the spelling of their
// first insertion. Typed getters fall back to a default; typed setters write a fixed text form.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::lib {

class TStream;

class TStringMap {
public:
    explicit TStringMap(std::string lineSep = "\r\n", std::string kvSep = "=", bool threadSafe = false);
    virtual ~TStringMap();
    TStringMap(const TStringMap&) = delete;
    TStringMap& operator=(const TStringMap&) = delete;

    void Lock();
    void Unlock();
    void Clear();
    // Off: the present order stays and new names go to the end. On: sorted from now on.
    void SetSorted(bool sorted);
    bool Sorted() const noexcept { return m_sorted; }

    std::string ReadString(std::string_view name, std::string_view defaultValue) const;
    std::int32_t ReadInteger(std::string_view name, std::int32_t defaultValue) const;
    long double ReadFloat(std::string_view name, long double defaultValue) const;
    bool ReadBool(std::string_view name, bool defaultValue) const;  // "true"/"false" in any case
    bool Exists(std::string_view name) const;

    // Each returns the previous value (converted for the typed forms); an empty name stores nothing.
    std::string WriteString(std::string_view name, std::string_view value);
    std::int32_t WriteInteger(std::string_view name, std::int32_t value);
    bool WriteBool(std::string_view name, bool value);
    std::string Remove(std::string_view name);
    void AddFrom(const TStringMap& other);

    int Count() const noexcept { return static_cast<int>(m_pairs.size()); }
    const std::string& GetName(int index) const;
    const std::string& GetValue(int index) const;

    std::string GetText() const;
    // pairSep between pairs (LineSep when empty); skipEmpty leaves out pairs with an empty value.
    std::string GetTextOpt(bool skipEmpty, std::string_view pairSep) const;
    // Adds the pairs of a text; names it does not hold stay.
    void SetText(std::string_view text);

    // Streams and files hold GBK; the map holds UTF-8.
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToStream(TStream& stream) const;
    void SaveToFile(const std::string& fileName) const;
    // Written whole or not at all, readable by its owner alone (for maps holding scrambled passwords).
    void SaveToPrivateFile(const std::string& fileName) const;

    bool Modified() const noexcept { return m_modified; }
    void SetModified(bool modified) noexcept { m_modified = modified; }
    const std::string& LineSep() const noexcept { return m_lineSep; }
    const std::string& KvSep() const noexcept { return m_kvSep; }

private:
    class Guard;
    // Index of the name, or -1; `insertAt` receives where a new name goes.
    int Find(std::string_view name, std::size_t* insertAt = nullptr) const;
    void CheckIndex(int index) const;

    std::vector<std::pair<std::string, std::string>> m_pairs;
    std::string m_lineSep;
    std::string m_kvSep;
    std::unique_ptr<std::recursive_mutex> m_section;  // only for thread-safe maps
    bool m_sorted = true;
    bool m_modified = false;
};

}  // namespace qs::lib
