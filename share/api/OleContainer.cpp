/*
 * Keeps a cell's object stream in memory and moves it to and from the cell's memo field,
 * compressing it with zlib on save and inflating it on load. Load and save first look up the field
 * by the cell's database field name, so a missing field raises before the container changes. A
 * memo that cannot be inflated leaves the container empty with its failed flag set, and the Safe
 * variants turn any exception into that same empty, failed state.
 */
#include "share/api/OleContainer.h"

#include <zlib.h>

#include <vector>

#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/DataCell.h"
#include "share/api/Texts.h"

namespace qs::api {

namespace {
// 4 MiB; a larger stream takes several rounds of the loop in InflateBytes, each appending what it
// filled.
constexpr std::size_t kReadBuffer = 4194304;  // inflate in pieces of this size
}

std::string DeflateBytes(const std::string& bytes)
{
    // compressBound is the worst-case size, so compress2 cannot run out of room; it then rewrites
    // size to the real length, which the resize below keeps.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw Exception("zlib: compression failed");
    out.resize(size);
    return out;
}

std::string InflateBytes(const std::string& compressed)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw Exception("zlib: inflateInit failed");
    // zlib's input pointer is not const, but inflate only reads through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    std::vector<char> buffer(kReadBuffer);
    std::string out;
    int rc = Z_OK;
    // Reads again while a read filled the whole buffer.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        rc = inflate(&z, Z_NO_FLUSH);
        // A zlib error, such as corrupt data or no progress possible, leaves the loop with rc not
        // Z_STREAM_END, which raises below.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer.data(), buffer.size() - z.avail_out);
    } while (rc != Z_STREAM_END && (z.avail_out == 0 || z.avail_in > 0));
    // Freed before the check, so zlib's state is released on the throwing path too.
    inflateEnd(&z);
    if (rc != Z_STREAM_END) throw Exception("zlib: damaged compressed data");
    return out;
}

void TRpOleContainer::Clear()
{
    m_failed = false;
    m_object.clear();
}

void TRpOleContainer::SetObjectStream(std::string bytes)
{
    m_failed = false;
    m_object = std::move(bytes);
}

namespace {
xbase::Field& OleField(xbase::Table& table, const TDataCell* cell)
{
    // A null cell is looked up under an empty name.
    const std::string name = cell ? cell->GetDbFieldName() : std::string();
    xbase::Field* field = table.FieldByName(name);
    if (!field) throw Exception(texts::kInvalidOleField + name);
    return *field;
}
}  // namespace

void TRpOleContainer::LoadFromTable(xbase::Table& table)
{
    xbase::Field& field = OleField(table, m_cell);
    // Cleared only after the lookup, so a missing field leaves the previous object and flag as
    // they were.
    Clear();
    const std::string memo = field.MemoBytes();
    // An empty memo means no object, not a failure.
    if (memo.empty()) return;
    try {
        m_object = InflateBytes(memo);
    } catch (const Exception&) {
        m_object.clear();
        m_failed = true;
    }
}

void TRpOleContainer::SaveToTable(xbase::Table& table) const
{
    xbase::Field& field = OleField(table, m_cell);
    // Even an empty object is deflated and written; a nonzero storage code is raised with the
    // field's name.
    if (int rc = field.MemoAssignBytes(DeflateBytes(m_object))) throw xbase::XbaseError(rc, texts::kInvalidOleField + field.Name());
}

void TRpOleContainer::LoadSafe(xbase::Table& table)
{
    try {
        LoadFromTable(table);
    } catch (...) {
        // Catches everything, including the missing-field error that LoadFromTable lets through.
        m_object.clear();
        m_failed = true;
    }
}

void TRpOleContainer::SaveSafe(xbase::Table& table)
{
    try {
        SaveToTable(table);
    } catch (...) {
        // The in-memory object is dropped too, so the unsaved bytes are lost.
        m_object.clear();
        m_failed = true;
    }
}

}  // namespace qs::api
