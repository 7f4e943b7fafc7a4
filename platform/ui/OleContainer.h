// The OLE site of the window kit as this platform has it. Linux has no OLE: an embedded object is a file,
// its name and its bytes, kept inside the site. Inserting one chooses a file; showing it writes the bytes
// to a private temporary folder and opens that copy with the desktop's program for the file type. What
// the program does with the copy does not come back into the object.
//
// Object stream (little-endian), as SaveToStream writes it and LoadFromStream reads it:
//   8 bytes  signature "QSOLEOBJ"
//   uint32   size: the number of bytes that follow
//   uint16   n, then n bytes of the file name (UTF-8, without folders)
//   uint32   m, then m bytes of the file
#pragma once

#include "platform/base/Error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qs::ui {

class ICanvas;
struct TRect;

// Opens a file with the desktop's program for its type; raises EDocumentOpen when it cannot.
using DocumentOpener = std::function<void(const std::string& path)>;
void InstallDocumentOpener(DocumentOpener opener);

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
    void Close();
    void DestroyObject();
    // Any verb shows the object: its bytes are written to a new temporary file that the desktop opens.
    void DoVerb(int verb);
    // Lets the user choose a file through the ui port's file picker; true when a file became the object.
    bool InsertObjectDialog();
    // Raises "Invalid stream format" for data that is not an object stream (the site is then unchanged).
    void LoadFromStream(std::string_view stream);
    // Appends the object stream to out; nothing when the site is empty.
    void SaveToStream(std::string& out) const;
    void SetIconic(bool flag);
    bool Iconic() const { return m_iconic; }
    // Draws the object on white into rect: an image file as its picture (unless iconic), any other file
    // as its icon and name.
    void PaintTo(ICanvas& canvas, const TRect& rect) const;

    // Makes the object from a file's name and bytes (the name is cut to its last path part).
    void SetObject(const std::string& fileName, std::string bytes);
    const std::string& FileName() const { return m_fileName; }
    const std::string& Data() const { return m_data; }

    // Called after the site's look changed (an object came or went, the iconic flag changed).
    std::function<void()> OnViewChange;

private:
    void ViewChanged() const;

    std::string m_fileName;
    std::string m_data;
    bool m_loaded = false;
    bool m_open = false;
    bool m_iconic = false;
};

}  // namespace qs::ui
