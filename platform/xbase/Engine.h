// The table engine's handle: settings shared by the tables opened through it, the last error code, and the
// hooks through which the index layer joins tables when they are created or opened.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/Error.h"

namespace qs::xbase {

class Table;

// Result and error codes. Callers compare against these numbers, so they never change.
namespace code {
inline constexpr int kSuccess = 0;
inline constexpr int kFound = 1;            // seek: the key was found
inline constexpr int kAfter = 2;            // seek: positioned on the next greater key
inline constexpr int kEof = 3;              // a move went past the last record
inline constexpr int kBof = 4;              // a move went before the first record
inline constexpr int kEntry = 5;            // the record number does not exist
inline constexpr int kDescending = 10;      // tag flag: descending
inline constexpr int kUnique = 20;          // tag flag / append result: duplicate key refused
inline constexpr int kUniqueContinue = 25;  // tag flag: record kept, first key indexed
inline constexpr int kNullable = 190;       // field entry flag: nullable

inline constexpr int kErrCreate = -20;      // a file could not be created
inline constexpr int kErrLen = -30;         // a value does not fit its field
inline constexpr int kErrLock = -50;        // a lock was missing or could not be taken
inline constexpr int kErrOpen = -60;        // a file could not be opened
inline constexpr int kErrRead = -70;        // a read failed or the file is shorter than its header says
inline constexpr int kErrWrite = -120;      // a write failed
inline constexpr int kErrData = -200;       // the file is not a table or is damaged
inline constexpr int kErrFieldName = -210;  // bad or unknown field name
inline constexpr int kErrFieldType = -220;  // unknown field type or a value of the wrong type
inline constexpr int kErrMemo = -250;       // damaged memo file or memo reference
inline constexpr int kErrExpr = -400;       // an expression does not parse or does not fit the table
inline constexpr int kErrParm = -930;       // a call that is not allowed in the table's state
}  // namespace code

// A failure of the engine: the message says what and which file; Code() is the engine code (above).
class XbaseError : public qs::Exception {
public:
    XbaseError(int code, std::string message) : qs::Exception(std::move(message)), m_code(code) {}
    int Code() const noexcept { return m_code; }

private:
    int m_code;
};

// A field of a table being created.
struct FieldInfo {
    std::string name;  // up to 10 characters, stored upper case
    char type = 'C';   // C D L M N F G B I T X Y Z
    int width = 0;     // ignored (fixed) for D L M G B I T X Y
    int decimals = 0;
    bool nullable = false;
};

// A tag of a table being created. unique: 0, code::kUnique or code::kUniqueContinue.
struct TagInfo {
    std::string name;
    std::string expression;
    std::string filter;
    int unique = 0;
    bool descending = false;
};

class Engine {
public:
    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The last error code; TakeErrorCode reads and clears it.
    int ErrorCode() const noexcept { return m_errorCode; }
    int TakeErrorCode() noexcept
    {
        int c = m_errorCode;
        m_errorCode = 0;
        return c;
    }
    void SetErrorCode(int c) noexcept { m_errorCode = c; }

    // Lock retries and the wait between them (the index and lock layer reads these).
    int lockAttempts = 5;
    int lockDelayMs = 100;
    // Open the production index with the table.
    bool autoOpen = true;

    // Installed by the index layer: called after a table file was created (with the tags asked for) and after
    // a table was opened (when autoOpen is on). Either may install TableHooks and orders on the table.
    std::function<void(Table&, const std::vector<TagInfo>&)> onCreated;
    std::function<void(Table&)> onOpened;
    // Told what the engine mended on its own (an index rebuilt on open), for the user to hear of it.
    std::function<void(const std::string& text)> onNotice;
    // Asked when a walk along a tag finds that the index does not follow the table (the text says so and
    // asks): true rebuilds the tags there and then, and the walk goes on along the rebuilt tag. Unset, or
    // answered false, the walk stops with the damaged-index error.
    std::function<bool(const std::string& text)> onRepairOffer;

private:
    int m_errorCode = 0;
};

}  // namespace qs::xbase
