// The binary report stream (the .RPF files under "_Reports\"): helpers shared by its records and the
// hooks through which the analysis subsystem reads and writes the parts it defines.
//
// A stream that ends early, or holds a count of records that the bytes left cannot hold, raises
// EReportStreamError; nothing is created from such a count.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/Error.h"

namespace qs::lib {
class TStream;
}

namespace qs::api {

class TReport;

class EReportStreamError : public qs::Exception {
public:
    using qs::Exception::Exception;
};

// The bytes left to read.
std::int64_t StreamBytesLeft(lib::TStream& stream);
// Raises when count is negative or count records of at least minRecordBytes each cannot fit in what is left.
void CheckStreamCount(lib::TStream& stream, std::int64_t count, std::int64_t minRecordBytes, const char* what);
// n bytes, or the error when fewer are left.
std::string ReadStreamBytes(lib::TStream& stream, std::int64_t n, const char* what);

// The report kind that a report file's header names, without reading the rest; -1 when the file is
// missing, too short or names no kind.
int ReadReportFileKind(const std::string& fileName);

// An analysis area of a report (its class belongs to the analysis subsystem).
class TFXQ {
public:
    virtual ~TFXQ() = default;
    virtual void SaveToStream(lib::TStream& stream) const = 0;
    virtual void LoadFromStream(lib::TStream& stream) = 0;
    // The name of the report its indicators read, as the stream keeps it before the area's record.
    virtual void SetExprpf(const std::string& /*name*/) {}
    TReport* Report = nullptr;
};

}  // namespace qs::api
