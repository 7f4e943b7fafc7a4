// Formatted boxes: child windows that show and edit one data cell inside a sheet or grid (check boxes of a
// code cell, a check box of a logical cell, ...). Sheets and grids drive a box only through IFormatedBox.
// A box lives exactly as long as counted references to it exist (TBoxRef); its widget belongs to the box,
// never to the Qt parent that shows it: releasing the last reference deletes the widget, and a parent
// that dies first only leaves the box without a window.
// Box classes are registered, in order, in the collection that the window kit installs behind the report
// model's box seam; a data cell gets a box of the first registered class that accepts it.
#pragma once

#include "lib/Records.h"
#include "platform/ui/Canvas.h"
#include "share/api/report/Layout.h"
#include "share/api/seams/WinkitSeam.h"
#include "winkit/ui/Window.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class QMouseEvent;

namespace qs::api {
class TDataCell;
}

namespace qs::winkit {

// The horizontal and vertical zoom of the sheet that shows a box.
struct TViewRate {
    float XRate = 1.0f;
    float YRate = 1.0f;
    bool operator==(const TViewRate&) const = default;
};
inline TViewRate MakeViewRate(float xRate, float yRate) { return {xRate, yRate}; }

// The cell's text layout as the model hands it out; the base keeps it, descendants lay out by it.
using TBoxLayout = api::TLayout::TextStyle;

class IFormatedBox;
class TFormatedBox;

// A counted reference to a box; the box goes when the last one does.
class TBoxRef {
public:
    TBoxRef() = default;
    explicit TBoxRef(IFormatedBox* box) noexcept;
    TBoxRef(const TBoxRef& other) noexcept;
    TBoxRef(TBoxRef&& other) noexcept : m_box(std::exchange(other.m_box, nullptr)) {}
    TBoxRef& operator=(TBoxRef other) noexcept;
    ~TBoxRef();

    IFormatedBox* Get() const noexcept { return m_box; }
    IFormatedBox* operator->() const noexcept { return m_box; }
    IFormatedBox& operator*() const noexcept { return *m_box; }
    explicit operator bool() const noexcept { return m_box != nullptr; }
    void Reset() noexcept { TBoxRef().Swap(*this); }
    void Swap(TBoxRef& other) noexcept { std::swap(m_box, other.m_box); }

private:
    IFormatedBox* m_box = nullptr;
};

// text and flag are the handler's to change; the box does not read them back.
using TBoxChangeEvent = std::function<void(IFormatedBox& box, std::string& text, bool& flag)>;
// direction: "left", "up", "right", "down" for an arrow key that leaves the box, nullptr for Enter.
using TBoxNavigateEvent = std::function<void(TFormatedBox& sender, const char* direction)>;
using TBoxCanEditEvent = std::function<void(TFormatedBox& sender, bool& canEdit)>;

// What sheets and grids see of a box.
class IFormatedBox {
public:
    virtual void AddRef() noexcept = 0;
    virtual void Release() noexcept = 0;

    virtual void SetMiddleLine(const lib::TBorderLine& line) = 0;
    virtual void Activate() = 0;
    virtual void SetOnNavigate(TBoxNavigateEvent handler) = 0;
    virtual void SetOnCanEdit(TBoxCanEditEvent handler) = 0;
    virtual ui::TColor GetColor() const = 0;
    virtual void SetColor(ui::TColor color) = 0;
    virtual TBoxLayout GetLayout() const = 0;
    virtual void SetLayout(const TBoxLayout& layout) = 0;
    virtual void SetState(int state) = 0;
    virtual const lib::TFont& GetFont() const = 0;
    virtual void SetFont(const lib::TFont& font) = 0;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual void Show() = 0;
    virtual TFormatedBox& GetBox() = 0;
    virtual TWindow& GetWindow() = 0;
    virtual void SetCell(api::TDataCell* cell) = 0;
    virtual api::TDataCell* GetCell() const = 0;
    virtual bool Validate() = 0;
    virtual void SetViewRate(const TViewRate& rate) = 0;
    virtual TViewRate GetViewRate() const = 0;
    virtual void SetYRate(float rate) = 0;
    virtual float GetYRate() const = 0;
    virtual void SetXRate(float rate) = 0;
    virtual float GetXRate() const = 0;
    virtual QWidget* GetParentHandle() const = 0;
    virtual void SetParentHandle(QWidget* parent) = 0;
    virtual void DrawContent(ui::ICanvas& canvas, const ui::TRect& rect, float xRate, float yRate,
                             int state) = 0;
    virtual void SetOnChange(TBoxChangeEvent handler) = 0;

protected:
    virtual ~IFormatedBox() = default;
};

// The base of every box class. A descendant provides `static bool Accepts(const api::TDataCell&)` and
// is made with Make<T>, which creates its window once the object is whole.
class TFormatedBox : public TWindow, public IFormatedBox {
public:
    template <class T, class... Args>
    static TBoxRef Make(QWidget* parent, Args&&... args)
    {
        TBoxRef ref(new T(std::forward<Args>(args)...));
        ref->GetBox().CreateHandle(parent);
        ref->GetBox().SetBounds(0, 0, 100, 100);
        ref->GetBox().FontChanged();
        return ref;
    }

    // False keeps the box alive after its last reference (its owner then deletes it).
    bool AutoFree = true;
    int RefCount() const noexcept { return m_refCount.load(); }
    // True unless OnCanEdit says otherwise.
    virtual bool CanEdit();

    void AddRef() noexcept override;
    void Release() noexcept override;
    void SetMiddleLine(const lib::TBorderLine& line) override;
    const lib::TBorderLine& GetMiddleLine() const { return m_middleLine; }
    void Activate() override;
    void SetOnNavigate(TBoxNavigateEvent handler) override { OnNavigate = std::move(handler); }
    void SetOnCanEdit(TBoxCanEditEvent handler) override { OnCanEdit = std::move(handler); }
    ui::TColor GetColor() const override { return m_color; }
    void SetColor(ui::TColor color) override;
    TBoxLayout GetLayout() const override { return m_layout; }
    void SetLayout(const TBoxLayout& layout) override;
    void SetState(int state) override;
    int GetState() const { return m_state; }
    const lib::TFont& GetFont() const override { return m_font; }
    // An equal font changes nothing; the colour is darkened (each hexadecimal digit keeps its lowest
    // bit), so that boxes draw their text black or nearly so whatever the cell's colour.
    void SetFont(const lib::TFont& font) override;
    std::string GetText() const override { return m_text; }
    void SetText(const std::string& text) override;
    void Show() override { SetVisible(true); }
    TFormatedBox& GetBox() override { return *this; }
    TWindow& GetWindow() override { return *this; }
    void SetCell(api::TDataCell* cell) override { m_cell = cell; }
    api::TDataCell* GetCell() const override { return m_cell; }
    bool Validate() override { return true; }
    void SetViewRate(const TViewRate& rate) override;
    TViewRate GetViewRate() const override { return m_rate; }
    void SetYRate(float rate) override;
    float GetYRate() const override { return m_rate.YRate; }
    void SetXRate(float rate) override;
    float GetXRate() const override { return m_rate.XRate; }
    QWidget* GetParentHandle() const override { return TWindow::GetParentHandle(); }
    void SetParentHandle(QWidget* parent) override { TWindow::SetParentHandle(parent); }
    void DrawContent(ui::ICanvas& canvas, const ui::TRect& rect, float xRate, float yRate, int state) override;
    void SetOnChange(TBoxChangeEvent handler) override { OnChange = std::move(handler); }

    TBoxChangeEvent OnChange;
    TBoxNavigateEvent OnNavigate;
    TBoxCanEditEvent OnCanEdit;

protected:
    TFormatedBox() = default;
    ~TFormatedBox() override;

    QWidget* CreateWnd(QWidget* parent) override;
    bool WindowEvent(QEvent& event) override;

    virtual void FontChanged();
    virtual void Redraw() { Invalidate(); }
    virtual void LayoutChanged() {}
    // Tells OnChange the box's text.
    virtual void DoChange();
    // 1 redraw, 2 layout, 4 font; in that order.
    void Changed(int flags);
    // Draws the content and the middle line into the window.
    virtual void Paint();

private:
    std::atomic<int> m_refCount{0};
    std::string m_text;
    TBoxLayout m_layout{false, true, true, api::TLayout::vaTop, api::TLayout::haLeft};
    lib::TFont m_font;
    lib::TBorderLine m_previousMiddleLine;
    lib::TBorderLine m_middleLine;
    TViewRate m_rate;
    ui::TColor m_color = ui::clWhite;
    int m_state = 0;
    api::TDataCell* m_cell = nullptr;
};

// Both given and equal in name, size, style and colour.
bool SameFont(const lib::TFont* a, const lib::TFont* b);
// The Qt font of a cell font at a zoom (the CJK fonts of the system stand behind Chinese family names).
QFont QFontOf(const lib::TFont& font, float zoom = 1.0f);

// Sends (or, with post, posts) a copy of a mouse event of from to to, its position converted into to's
// coordinates.
void ForwardMouseMessage(QWidget& from, QWidget& to, const QMouseEvent& event, bool post);
inline void PostMouseMessage(QWidget& from, QWidget& to, const QMouseEvent& event)
{
    ForwardMouseMessage(from, to, event, true);
}

// ---- box classes and their registry ----

// A registered box class: which cells it serves and how its boxes are made. A cell's box (through the
// report model's seam) is made with no parent, bound to the cell, and handed out as a counted reference.
class TFormatedBoxClass : public api::IFormatedBoxClass {
public:
    virtual TBoxRef NewBox(QWidget* parent) const = 0;
    std::unique_ptr<api::IFormatedBox> CreateBox(api::TDataCell& cell) const override;
};

template <class T>
class TBoxClassOf final : public TFormatedBoxClass {
public:
    bool Accepts(const api::TDataCell& cell) const override { return T::Accepts(cell); }
    TBoxRef NewBox(QWidget* parent) const override { return TFormatedBox::Make<T>(parent); }
};

// Appends a class to the installed collection (raises when the window kit is not installed).
void RegisterBoxClass(std::unique_ptr<TFormatedBoxClass> boxClass);
template <class T>
void RegisterBoxClass()
{
    RegisterBoxClass(std::make_unique<TBoxClassOf<T>>());
}
// The first registered class, in registration order, that accepts the cell; nullptr when none does.
const TFormatedBoxClass* FindBoxClass(const api::TDataCell& cell);
// The kit's box behind a box that the report model holds for a cell; nullptr for another kind of box.
IFormatedBox* KitBoxOf(api::IFormatedBox* cellBox);

}  // namespace qs::winkit
