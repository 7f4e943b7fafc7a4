/*
 * Keeps an embedded object as a file name and bytes, reads and writes it in the object stream laid
 * out in the header, paints it, and shows it by writing a private copy that the installed opener
 * opens. The opener and watcher live in the App inside small holder structs and are looked up on
 * each DoVerb; the temporary folder is made in the App on the first show. DoVerb ties the shown
 * copy to a shared token that ForgetCopy drops, so a later SetObject, LoadFromStream, Close or
 * DestroyObject ends the watch and leaves TakeBackCopy no copy to read.
 */
#include "platform/ui/OleContainer.h"

#include "platform/base/App.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Texts.h"
#include "platform/ui/UserInteraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

namespace qs::ui {

namespace {

constexpr std::string_view kSignature = "QSOLEOBJ";
// A file record's header: the 8-byte signature and the uint32 size field.
constexpr std::size_t kHeaderSize = 8 + 4;
constexpr std::string_view kStreamSignature = "BDOC";
// The stream header: signature, draw aspect and image length, four bytes each.
constexpr std::size_t kStreamHeaderSize = 4 + 4 + 4;
// The first bytes of a structured-storage (compound) file.
constexpr std::string_view kCompoundSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// Keeps object bytes small enough that the record and stream lengths, which add headers and a name
// of at most 255 bytes, still fit their uint32 fields.
constexpr std::size_t kMaxData = std::numeric_limits<std::uint32_t>::max() - 0x10000;  // room for the rest

// Lets the App own the opener; DoVerb finds it anew on each call.
struct OpenerHolder {
    DocumentOpener opener;
};

struct WatcherHolder {
    DocumentWatcher watcher;
};

// The private folder (mode 0700, made on first use) that holds the copies handed to the desktop. It goes
// with the App at the end of the program.
class TempFolder {
public:
    TempFolder() = default;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // The error_code overload keeps a failed removal from raising out of the destructor.
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }

    // A new empty folder inside, so that two objects of the same file name never share a copy.
    std::string NewSubfolder()
    {
        if (m_path.empty()) {
            // mkdtemp replaces the six X's in place with a unique suffix and makes the folder with
            // mode 0700.
            std::string pattern = (std::filesystem::temp_directory_path() / "quillstack-ole-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) throw Exception(kCannotWriteObjectFile + pattern);
            m_path = pattern;
        }
        // Subfolders are numbered 1, 2, … in order of shows; an existing one makes mkdir fail,
        // which raises instead of sharing a folder.
        std::string sub = m_path + "/" + std::to_string(++m_count);
        if (::mkdir(sub.c_str(), 0700) != 0) throw Exception(kCannotWriteObjectFile + sub);
        return sub;
    }

private:
    std::string m_path;
    int m_count = 0;
};

// Writes the low 16 bits little-endian; higher bits of v are dropped.
void PutU16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string& out, std::uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// Reads size (at most 4) bytes little-endian from at, with no bounds check: callers check lengths
// first.
std::uint32_t GetU(std::string_view bytes, std::size_t at, int size)
{
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// The last part of a name that may carry Windows or Linux folders; a name that cannot be a file name of
// its own becomes "object".
std::string PlainFileName(const std::string& name)
{
    // Both separators count on either system, so "C:\docs\a.txt" and "docs/a.txt" both give
    // "a.txt"; a trailing separator leaves an empty base, which becomes "object".
    std::string base =
        name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
    if (base.empty() || base == "." || base == ".." || base.size() > 255 || base.find('\0') != std::string::npos)
        return "object";
    return base;
}

// The bytes go to a new file that nobody may run (mode 0600): a copy is opened, never executed.
void WritePrivateFile(const std::string& path, std::string_view bytes)
{
    // O_EXCL makes the open fail rather than write through an existing file or link; the fresh
    // subfolder means the name is new.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw Exception(kCannotWriteObjectFile + path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried; a write of zero bytes counts as failure, so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            throw Exception(kCannotWriteObjectFile + path);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) throw Exception(kCannotWriteObjectFile + path);
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Exception(kCannotReadObjectFile + path);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) throw Exception(kCannotReadObjectFile + path);
    // Checked before the buffer is allocated, so an oversized file raises kObjectFileTooLarge.
    if (static_cast<std::uint64_t>(size) > kMaxData) throw Exception(kObjectFileTooLarge + path);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) throw Exception(kCannotReadObjectFile + path);
    return bytes;
}

}  // namespace

void InstallDocumentOpener(DocumentOpener opener)
{
    App::Instance().Install(std::make_unique<OpenerHolder>(OpenerHolder{std::move(opener)}));
}

void InstallDocumentWatcher(DocumentWatcher watcher)
{
    App::Instance().Install(std::make_unique<WatcherHolder>(WatcherHolder{std::move(watcher)}));
}

void TOleContainer::ForgetCopy()
{
    // Resetting the token expires the weak pointer held by a running watch, whose next call then
    // answers false and ends the watch.
    m_copyPath.clear();
    m_watchToken.reset();
}

int TOleContainer::GetState() const
{
    if (!m_loaded) return osEmpty;
    return m_open ? osOpen : osLoaded;
}

void TOleContainer::Close()
{
    if (!m_loaded) throw Exception(kEmptyOleContainer);
    ForgetCopy();
    m_open = false;
}

void TOleContainer::DestroyObject()
{
    // Only a site that held an object reports a view change.
    const bool had = m_loaded;
    ForgetCopy();
    m_fileName.clear();
    m_data.clear();
    m_storage.clear();
    m_loaded = false;
    m_open = false;
    if (had) ViewChanged();
}

void TOleContainer::SetObject(const std::string& fileName, std::string bytes)
{
    // Checked before anything changes, so a raise leaves the site as it was.
    if (bytes.size() > kMaxData) throw Exception(kObjectFileTooLarge + fileName);
    ForgetCopy();
    // Clearing m_storage makes the object non-foreign; the draw aspect is kept.
    m_fileName = PlainFileName(fileName);
    m_data = std::move(bytes);
    m_storage.clear();
    m_loaded = true;
    m_open = false;
    ViewChanged();
}

void TOleContainer::DoVerb(int /*verb*/)
{
    if (!m_loaded) throw Exception(kEmptyOleContainer);
    if (IsForeign()) throw EDocumentOpen(kForeignOleObject);
    auto* holder = App::Instance().Find<OpenerHolder>();
    if (!holder || !holder->opener) throw EDocumentOpen(kNoDocumentOpener + m_fileName);
    // A new numbered subfolder per show means the copy's path never exists yet and two shows never
    // share a file.
    const std::string path = App::Instance().GetOrCreate<TempFolder>().NewSubfolder() + "/" + m_fileName;
    WritePrivateFile(path, m_data);
    // If the opener raises, m_open and the copy path stay as before, and the written file remains
    // in the temporary folder.
    holder->opener(path);
    m_open = true;
    // Drops the previous show's watch before recording the new copy.
    ForgetCopy();
    m_copyPath = path;
    m_watchToken = std::make_shared<int>(0);
    auto* watcher = App::Instance().Find<WatcherHolder>();
    if (!watcher || !watcher->watcher) return;
    // The callback holds only a weak pointer; once the token is reset, or destroyed with the
    // container, it answers false without touching this.
    watcher->watcher(path, [this, token = std::weak_ptr<int>(m_watchToken)] {
        if (token.expired()) return false;
        try {
            TakeBackCopy();
        } catch (const std::exception&) {  // a copy caught half written: the next change brings it
        }
        // True keeps the watch alive even when this read failed.
        return true;
    });
}

bool TOleContainer::TakeBackCopy()
{
    std::error_code ec;
    // A copy that was removed or is no longer a regular file gives false; the error_code keeps
    // is_regular_file from raising.
    if (!m_loaded || m_copyPath.empty() || !std::filesystem::is_regular_file(m_copyPath, ec)) return false;
    std::string bytes = ReadWholeFile(m_copyPath);
    // Saving without edits leaves equal bytes: false, and no callbacks.
    if (bytes == m_data) return false;
    m_data = std::move(bytes);
    ViewChanged();
    if (OnDataChange) OnDataChange();
    return true;
}

bool TOleContainer::InsertObjectDialog()
{
    const std::optional<std::string> chosen =
        Port().OpenFileName(kInsertObjectCaption, std::string(), {FileFilter{kAllFilesFilter, "*"}});
    if (!chosen || chosen->empty()) return false;
    // ReadWholeFile runs first, so a file that cannot be read leaves the site untouched.
    SetObject(*chosen, ReadWholeFile(*chosen));
    return true;
}

namespace {

// The file name and bytes of a file record, or false when record is not one.
bool ParseFileRecord(std::string_view record, std::string& name, std::string& data)
{
    // Every length is checked against the bytes there before anything is taken.
    if (record.size() < kHeaderSize + 2 || record.substr(0, kSignature.size()) != kSignature ||
        GetU(record, 8, 4) != record.size() - kHeaderSize)
        return false;
    const std::size_t nameLength = GetU(record, kHeaderSize, 2);
    // A 5-byte name and 3-byte file give a size field of 2+5+4+3 = 14 in a 26-byte record; dataAt
    // is 19, and the data length read there must equal 26-19-4 = 3.
    const std::size_t dataAt = kHeaderSize + 2 + nameLength;
    // This check also rejects a name length running past the record's end.
    if (dataAt + 4 > record.size() || GetU(record, dataAt, 4) != record.size() - dataAt - 4) return false;
    name = std::string(record.substr(kHeaderSize + 2, nameLength));
    data = std::string(record.substr(dataAt + 4));
    return true;
}

void AppendFileRecord(std::string& out, const std::string& name, const std::string& data)
{
    // Size counts every byte after the size field; the name and data limits kept by SetObject let
    // both lengths fit their fields.
    const std::size_t size = 2 + name.size() + 4 + data.size();
    out.append(kSignature);
    PutU32(out, static_cast<std::uint32_t>(size));
    PutU16(out, static_cast<std::uint32_t>(name.size()));
    out.append(name);
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    out.append(data);
}

}  // namespace

void TOleContainer::LoadFromStream(std::string_view stream)
{
    std::string name, data;
    // A bare record, without the stream header, is tried first; it leaves the draw aspect as it
    // was.
    if (ParseFileRecord(stream, name, data)) {
        SetObject(name, std::move(data));
        return;
    }
    // The length field must cover exactly the rest of the stream, so extra or missing bytes reject
    // it before the site changes.
    if (stream.size() < kStreamHeaderSize || stream.substr(0, 4) != kStreamSignature ||
        GetU(stream, 8, 4) != stream.size() - kStreamHeaderSize)
        throw Exception(kInvalidStreamFormat);
    const std::uint32_t aspect = GetU(stream, 4, 4);
    const std::string_view image = stream.substr(kStreamHeaderSize);
    // A non-empty m_storage is what makes IsForeign true; name and data are cleared alongside.
    if (image.substr(0, kCompoundSignature.size()) == kCompoundSignature) {
        ForgetCopy();
        m_fileName.clear();
        m_data.clear();
        m_storage = std::string(image);
        m_aspect = aspect;
        m_loaded = true;
        m_open = false;
        ViewChanged();
        return;
    }
    if (!ParseFileRecord(image, name, data)) throw Exception(kInvalidStreamFormat);
    // The aspect is set only once the record has parsed.
    m_aspect = aspect;
    SetObject(name, std::move(data));
}

void TOleContainer::SaveToStream(std::string& out) const
{
    if (!m_loaded) throw Exception(kEmptyOleContainer);
    std::string image;
    // A foreign image goes back byte for byte; otherwise a fresh record is built from name and
    // data.
    if (IsForeign())
        image = m_storage;
    else
        AppendFileRecord(image, m_fileName, m_data);
    out.reserve(out.size() + kStreamHeaderSize + image.size());
    out.append(kStreamSignature);
    PutU32(out, m_aspect);
    PutU32(out, static_cast<std::uint32_t>(image.size()));
    out.append(image);
}

void TOleContainer::SetIconic(bool flag)
{
    // Reports a view change even when the aspect does not change.
    m_aspect = flag ? kAspectIcon : kAspectContent;
    ViewChanged();
}

void TOleContainer::PaintTo(ICanvas& canvas, const TRect& rect) const
{
    // The white fill comes first, so an empty site is drawn as plain white.
    canvas.FillRect(rect, clWhite);
    if (!m_loaded) return;
    if (IsForeign()) {
        canvas.FrameRect(rect, clGray);
        canvas.DrawText(rect, kForeignOleCaption);
        return;
    }
    const TImageFormat format = DetectImageFormat(m_data);
    // Iconic objects, unrecognised data and metafiles go straight to the icon; a failed
    // StretchImage also falls through to the icon below.
    if (!Iconic() && format != TImageFormat::Unknown && format != TImageFormat::Metafile) {
        if (canvas.StretchImage(m_data, format, rect, rect)) return;
    }
    // The icon above the name, both inside the rectangle.
    const std::int32_t textHeight = 16;
    // A 100×40 rectangle gives side min(32, 100, 24) = 24 and left = Left + 38; the name then
    // fills Top+24 to Top+40.
    const std::int32_t side = std::max(0, std::min({32, rect.Width(), rect.Height() - textHeight}));
    const std::int32_t left = rect.Left + (rect.Width() - side) / 2;
    canvas.DrawFileIcon(m_fileName, TRect{left, rect.Top, left + side, rect.Top + side});
    canvas.DrawText(
        TRect{rect.Left, rect.Top + side, rect.Right, std::min(rect.Bottom, rect.Top + side + textHeight)},
        m_fileName);
}

TRect OlePlacement(TPoint extent, const TRect& rect, int sizeMode, bool iconic, TRect* clip)
{
    const std::int32_t w = rect.Width(), h = rect.Height();
    if (clip) *clip = rect;
    // Compares aspect ratios with 64-bit products to avoid overflow: extent 200×100 in a 100×100
    // rect fails the test and becomes 100×50.
    if (!iconic && sizeMode == 2 && extent.X > 0 && extent.Y > 0) {
        // Fitted into the rectangle, keeping its proportions.
        if (static_cast<std::int64_t>(w) * extent.Y > static_cast<std::int64_t>(h) * extent.X)
            extent = {static_cast<std::int32_t>(static_cast<std::int64_t>(extent.X) * h / extent.Y), h};
        else
            extent = {w, static_cast<std::int32_t>(static_cast<std::int64_t>(extent.Y) * w / extent.X)};
    }
    TRect placed = rect;
    // Iconic and scaled objects sit at the top-left at their extent, not cut to rect.
    if (iconic || sizeMode == 2) {
        placed = {rect.Left, rect.Top, rect.Left + extent.X, rect.Top + extent.Y};
    } else if (sizeMode == 1) {
        const std::int32_t left = rect.Left + (w - extent.X) / 2, top = rect.Top + (h - extent.Y) / 2;
        placed = {left, top, left + extent.X, top + extent.Y};
    } else if (sizeMode == 0) {
        // Clip mode is the only one that narrows the clip to the placed rectangle; modes 3, 4 and
        // any other number take the whole rect.
        placed = {rect.Left, rect.Top, rect.Left + std::min(extent.X, w), rect.Top + std::min(extent.Y, h)};
        if (clip) *clip = placed;
    }
    // A 100-pixel-wide place loses nearbyint(5.0) = 5 pixels on the right; 10 pixels or fewer are
    // left whole.
    if (placed.Width() > 10) placed.Right -= static_cast<std::int32_t>(std::nearbyint(placed.Width() * 0.05));
    return placed;
}

void TOleContainer::ViewChanged() const
{
    if (OnViewChange) OnViewChange();
}

}  // namespace qs::ui
