#include "share/api/report/OleContainer.h"

#include <zlib.h>

#include <memory>

#include "platform/ui/Canvas.h"
#include "platform/ui/OleContainer.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/WaitCursor.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/WorkbookSeam.h"

#include <algorithm>

namespace qs::api {

namespace {
constexpr std::size_t kReadBuffer = 4194304;  // inflate in pieces of this size
constexpr std::int32_t kMarkSize = 24;
}  // namespace

std::string DeflateBytes(const std::string& bytes)
{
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
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    // Not zero-filled: only the part that inflate writes is touched, which is little for most objects.
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadBuffer);
    std::string out;
    int rc = Z_OK;
    // Reads again while a read filled the whole buffer.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer.get());
        z.avail_out = static_cast<uInt>(kReadBuffer);
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer.get(), kReadBuffer - z.avail_out);
    } while (rc != Z_STREAM_END && (z.avail_out == 0 || z.avail_in > 0));
    inflateEnd(&z);
    if (rc != Z_STREAM_END) throw Exception("zlib: damaged compressed data");
    return out;
}

TRpOleContainer::TRpOleContainer(TDataCell* cell)
    : m_cell(cell), m_site(std::make_unique<ui::TOleContainer>())
{
    m_site->SetIconic(cell && cell->OLEFormat != 0);
    m_site->OnViewChange = [this] { RepaintCell(); };
    // The program that shows the object saved it: the cell changed, and the next save stores it.
    m_site->OnDataChange = [this] {
        m_unreadMemo.clear();
        if (m_cell) m_cell->SetText(std::string());
    };
}

TRpOleContainer::~TRpOleContainer()
{
    m_site->OnViewChange = nullptr;  // the cell may be going too
    m_site->OnDataChange = nullptr;
    Clear();
}

void TRpOleContainer::Clear()
{
    m_failed = false;
    m_unreadMemo.clear();
    DropObject();
}

void TRpOleContainer::DropObject()
{
    if (m_site->GetState() == ui::TOleContainer::osEmpty) return;
    m_site->Close();
    m_site->DestroyObject();
}

bool TRpOleContainer::IsEmpty() const { return m_site->GetState() == ui::TOleContainer::osEmpty; }

std::string TRpOleContainer::ObjectStream() const
{
    std::string stream;
    if (!IsEmpty()) m_site->SaveToStream(stream);
    return stream;
}

void TRpOleContainer::SetObjectStream(const std::string& bytes)
{
    m_failed = false;
    m_site->LoadFromStream(bytes);
    m_unreadMemo.clear();
}

void TRpOleContainer::SetIconic(bool flag) { m_site->SetIconic(flag); }

void TRpOleContainer::ApplyOleFormat() { m_site->SetIconic(m_cell && m_cell->OLEFormat != 0); }

void TRpOleContainer::RepaintCell()
{
    if (!m_cell || !m_cell->MainCell) return;
    ITaskBook* book = TaskBook();
    IRpSheet* sheet = book ? book->GetActiveSheet() : nullptr;
    if (sheet && sheet->Report() && sheet->Report() == m_cell->GetReport())
        sheet->InvalidateCell(*m_cell->MainCell);
}

namespace {
xbase::Field& OleField(xbase::Table& table, const TDataCell* cell)
{
    const std::string name = cell ? cell->GetDbFieldName() : std::string();
    xbase::Field* field = table.FieldByName(name);
    if (!field) throw Exception(texts::kInvalidOleField + name);
    return *field;
}
}  // namespace

void TRpOleContainer::LoadFromTable(xbase::Table& table)
{
    xbase::Field& field = OleField(table, m_cell);
    Clear();
    std::string memo = field.MemoBytes();
    if (memo.empty()) return;
    try {
        // An empty container saves as the compressed form of nothing: that is no object, not a failure.
        if (const std::string stream = InflateBytes(memo); !stream.empty()) m_site->LoadFromStream(stream);
    } catch (const Exception&) {
        Clear();
        m_failed = true;
        m_unreadMemo = std::move(memo);
    }
    ApplyOleFormat();
}

void TRpOleContainer::SaveToTable(xbase::Table& table)
{
    xbase::Field& field = OleField(table, m_cell);
    const bool keepUnread = IsEmpty() && !m_unreadMemo.empty();
    m_failed = keepUnread;
    if (int rc = field.MemoAssignBytes(keepUnread ? m_unreadMemo : DeflateBytes(ObjectStream())))
        throw xbase::XbaseError(rc, texts::kInvalidOleField + field.Name());
}

void TRpOleContainer::LoadSafe(xbase::Table& table)
{
    ui::TWaitCursor wait;
    try {
        LoadFromTable(table);
    } catch (...) {
        Clear();
        m_failed = true;
    }
}

void TRpOleContainer::SaveSafe(xbase::Table& table)
{
    ui::TWaitCursor wait;
    try {
        SaveToTable(table);
    } catch (...) {
        Clear();
        m_failed = true;
    }
}

void TRpOleContainer::Activate(bool insertNew)
{
    ui::TWaitCursor wait;
    const bool insert = insertNew || IsEmpty() || m_failed;
    m_failed = false;
    try {
        if (!insert)
            m_site->DoVerb(0);
        else if (m_site->InsertObjectDialog()) {
            m_unreadMemo.clear();
            m_site->DoVerb(-1);
        }
    } catch (const ui::EDocumentOpen& e) {
        // Only the desktop failed: dropping the object here would lose it with the next save.
        ui::ShowError(e.Message());
    } catch (...) {
        // Showing failed, not the object: it is kept as the memo to write back, so that posting the record
        // does not erase it; an object that failed to load keeps its memo, and a failed insert replaces
        // nothing.
        if (!IsEmpty()) m_unreadMemo = DeflateBytes(ObjectStream());
        DropObject();
        m_failed = true;
    }
    if (m_cell) m_cell->SetText(std::string());
}

void TRpOleContainer::Paint(ui::ICanvas& canvas, const ui::TRect& rect) const
{
    const ui::TRect inner{rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2};
    const std::int32_t markWidth = std::clamp(inner.Width(), 0, kMarkSize);
    const std::int32_t markHeight = std::clamp(inner.Height(), 0, kMarkSize);
    if (m_showIcon)
        canvas.DrawMark(m_failed ? ui::TMark::OleFailed : ui::TMark::OleObject,
                        ui::TRect{inner.Left, inner.Top, inner.Left + markWidth, inner.Top + markHeight});
    if (IsEmpty()) return;
    ui::TCanvasState state(canvas);
    m_site->PaintTo(canvas,
                    ui::TRect{inner.Left + markWidth, inner.Top + markHeight, inner.Right, inner.Bottom});
}

}  // namespace qs::api
