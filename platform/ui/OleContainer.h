// The OLE site of the window kit as this platform has it. Linux has no OLE: an embedded object is a file,
// its name and its bytes, kept inside the site. Inserting one chooses a file; showing it writes the bytes
// to a private temporary folder and opens that copy with the desktop's program for the file type. The copy
// is watched while the object is shown: what the program saves into it comes back into the object.
//
// Object stream (little-endian), as SaveToStream writes it and LoadFromStream reads it:
//   4 bytes  signature "BDOC"
//   uint32   draw aspect: 1 content, 4 icon
//   uint32   N, then N bytes of the object's storage image
// An object embedded on Windows has a structured-storage file as its image; the site keeps it byte for
// byte, draws a placeholder and never starts anything for it. An object inserted here has as its image
// a file record:
//   8 bytes  signature "QSOLEOBJ"
//   uint32   size: the number of bytes that follow
//   uint16   n, then n bytes of the file name (UTF-8, without folders)
//   uint32   m, then m bytes of the file
// A bare file record (as earlier builds wrote it) is read too.
#pragma once

#include "platform/base/Error.h"
#include "platform/ui/Canvas.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qs::ui {

// Opens a file with the desktop's program for its type; raises EDocumentOpen when it cannot.
using DocumentOpener = std::function<void(const std::string& path)>;
void InstallDocumentOpener(DocumentOpener opener);

// Watches a file for changes (saved over, or replaced by a rename) and calls changed after each one for as
// long as changed answers true. Without a watcher installed a shown copy is only taken back through
// TOleContainer::TakeBackCopy.
using DocumentWatcher = std::function<void(const std::string& path, std::function<bool()> changed)>;
void InstallDocumentWatcher(DocumentWatcher watcher);

// The desktop could not open the object's file. The object itself is sound.
class EDocumentOpen : public Exception {
public:
    using Exception::Exception;
};

class TOleContainer {
public:
    enum TState { osEmpty = 0, osLoaded = 1, osOpen = 2 };

    TOleContainer() = default;
    TOleContainer(const TOleContainer&) = delete;
    TOleContainer& operator=(const TOleContainer&) = delete;

    // osEmpty when the site holds no object; osOpen after the object was shown and until Close.
    int GetState() const;
    void Close();  // raises on an empty site, like every operation that needs an object
    void DestroyObject();
    // Any verb shows the object: its bytes are written to a new temporary file that the desktop opens,
    // and that copy is watched. An object embedded on Windows cannot be shown here (kForeignOleObject).
    void DoVerb(int verb);
    // The shown copy's bytes become the object's when they differ from them (the program saved it);
    // OnDataChange follows. False when nothing changed, the copy is gone or cannot be read, or another
    // object took this one's place since it was shown.
    bool TakeBackCopy();
    // Lets the user choose a file through the ui port's file picker; true when a file became the object.
    bool InsertObjectDialog();
    // Raises "Invalid stream format" for data that is not an object stream (the site is then unchanged).
    void LoadFromStream(std::string_view stream);
    // Appends the object stream to out; raises kEmptyOleContainer when the site is empty.
    void SaveToStream(std::string& out) const;
    void SetIconic(bool flag);
    bool Iconic() const { return m_aspect == kAspectIcon; }
    // The object came from Windows: its storage image is kept as it was and only a placeholder is drawn.
    bool IsForeign() const { return !m_storage.empty(); }
    // Draws the object on white into rect: an image file as its picture (unless iconic), any other file
    // as its icon and name, an object from Windows as a framed placeholder.
    void PaintTo(ICanvas& canvas, const TRect& rect) const;

    static constexpr std::uint32_t kAspectContent = 1;
    static constexpr std::uint32_t kAspectIcon = 4;

    // Makes the object from a file's name and bytes (the name is cut to its last path part).
    void SetObject(const std::string& fileName, std::string bytes);
    const std::string& FileName() const { return m_fileName; }
    const std::string& Data() const { return m_data; }

    // Called after the site's look changed (an object came or went, the iconic flag changed).
    std::function<void()> OnViewChange;
    // Called after the object's bytes were changed by the program that shows it (TakeBackCopy).
    std::function<void()> OnDataChange;

private:
    void ViewChanged() const;
    void ForgetCopy();

    std::string m_fileName;
    std::string m_data;
    std::string m_storage;  // the storage image of an object from Windows
    std::uint32_t m_aspect = kAspectContent;
    bool m_loaded = false;
    bool m_open = false;
    std::string m_copyPath;             // the copy last shown, while the object is the one shown
    std::shared_ptr<int> m_watchToken;  // the watch of that copy lives while this does
};

// How an object of extent (pixels) is placed in rect by a size mode: 0 clip (at the top-left, cut to
// rect), 1 centre, 2 scale (keeping its proportions, at the top-left), 3 stretch, 4 auto size (rect is
// the object's own). Iconic objects keep their extent at the top-left. A place wider than 10 pixels
// leaves the right 5 % free. Clip gives the clip rectangle in clip (else rect).
TRect OlePlacement(TPoint extent, const TRect& rect, int sizeMode, bool iconic, TRect* clip = nullptr);

}  // namespace qs::ui
