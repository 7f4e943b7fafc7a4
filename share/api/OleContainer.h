// The OLE object of a data cell of type X: the object's stream, kept zlib-compressed in the cell's memo
// field of the report's data table. On this platform the object itself is its stream of bytes; showing
// and editing it belongs to the window kit.
#pragma once

#include <string>

namespace qs::xbase {
class Table;
}

namespace qs::api {

class TDataCell;

// zlib stream of bytes (default level), and back; Inflate raises on a damaged stream.
std::string DeflateBytes(const std::string& bytes);
std::string InflateBytes(const std::string& compressed);

class TRpOleContainer {
public:
    explicit TRpOleContainer(TDataCell* cell) : m_cell(cell) {}

    void Clear();
    bool IsEmpty() const { return m_object.empty(); }
    // The memo of the cell's field in the current record of table; a missing field raises
    // "inValidate OLE Field :" and the field name. A damaged memo sets the failed flag and leaves no object.
    void LoadFromTable(xbase::Table& table);
    void SaveToTable(xbase::Table& table) const;
    // As above, every failure turned into the failed flag and no object.
    void LoadSafe(xbase::Table& table);
    void SaveSafe(xbase::Table& table);

    const std::string& ObjectStream() const { return m_object; }
    void SetObjectStream(std::string bytes);
    bool Failed() const { return m_failed; }
    void SetShowIcon(bool flag) { m_showIcon = flag; }
    bool ShowIcon() const { return m_showIcon; }

private:
    TDataCell* m_cell;
    std::string m_object;  // the object's stream
    bool m_failed = false;
    bool m_showIcon = true;
};

}  // namespace qs::api
