// The OLE object of a data cell of type X: held in the window kit's OLE site (platform/ui/OleContainer.h),
// kept zlib-compressed in the cell's memo field of the report's data table, painted into the cell with
// its mark and opened for the user.
#pragma once

#include <memory>
#include <string>

namespace qs::xbase {
class Table;
}
namespace qs::ui {
class ICanvas;
class TOleContainer;
struct TRect;
}  // namespace qs::ui

namespace qs::api {

class TDataCell;

// zlib stream of bytes (default level), and back; Inflate raises on a damaged stream.
std::string DeflateBytes(const std::string& bytes);
std::string InflateBytes(const std::string& compressed);

class TRpOleContainer {
public:
    // The site shows the object as its icon when the cell's OLE format option is not 0.
    explicit TRpOleContainer(TDataCell* cell);
    ~TRpOleContainer();
    TRpOleContainer(const TRpOleContainer&) = delete;
    TRpOleContainer& operator=(const TRpOleContainer&) = delete;

    void Clear();
    bool IsEmpty() const;
    // The memo of the cell's field in the current record of table; a missing field raises
    // "inValidate OLE Field :" and the field name. A damaged memo or object stream sets the failed flag and
    // leaves no object; a memo that holds an empty object stream is no object. The cell's OLE format
    // option is applied again after a load.
    void LoadFromTable(xbase::Table& table);
    // The object stream compressed into the memo. A memo that could not be read is written back as it
    // was until the object is cleared or replaced, so that posting the record never erases it.
    void SaveToTable(xbase::Table& table);
    // As above, every failure turned into the failed flag and no object.
    void LoadSafe(xbase::Table& table);
    void SaveSafe(xbase::Table& table);

    // Lets the user insert an object (insertNew, an empty site or a failed one) or shows the object; the
    // cell's text is then set to empty (the report counts as changed). A failure sets the failed flag and
    // leaves no object, except when only the desktop could not open the object: the user is told and the
    // object stays. The object that failed is still written back by the next save.
    void Activate(bool insertNew);
    // The mark (at most 24 x 24, the failed mark after a failure) in the top-left corner of rect shrunk by
    // 2, the object beside and below it.
    void Paint(ui::ICanvas& canvas, const ui::TRect& rect) const;

    // The site's object stream (empty without an object); setting one raises "Invalid stream format" for
    // other data.
    std::string ObjectStream() const;
    void SetObjectStream(const std::string& bytes);
    ui::TOleContainer& Site() { return *m_site; }
    bool Failed() const { return m_failed; }
    void SetIconic(bool flag);
    void SetShowIcon(bool flag) { m_showIcon = flag; }
    bool ShowIcon() const { return m_showIcon; }

private:
    void ApplyOleFormat();
    void RepaintCell();
    void DropObject();

    TDataCell* m_cell;
    std::unique_ptr<ui::TOleContainer> m_site;
    bool m_failed = false;
    std::string m_unreadMemo;  // the memo of the last load when it could not be read
    bool m_showIcon = true;
};

}  // namespace qs::api
