/*
 * Takes DBF tables for this program alone: each file is opened read-write and its open lock is
 * asked for exclusively, and any failure along the way, in opening or in locking, is reported as
 * the table being in use. The handles are kept in m_files, so the lock holds until Release or
 * until the object goes.
 */
#include "share/api/storage/TablesAlone.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Lock.h"
#include "share/api/Texts.h"

namespace qs::api {

namespace {

[[noreturn]] void RefuseInUse(const std::string& file)
{
    throw Exception(texts::kTableInUseBefore + file + texts::kTableInUseAfter);
}

}  // namespace

void TakeTableAlone(xbase::PosixFile& dbf)
{
    bool alone = false;
    // A lock call that raises counts the same as a refused lock.
    try {
        // A read-only handle's exclusive request is a shared one: it would prove nothing.
        alone = !dbf.ReadOnly() && dbf.TryLock(xbase::kLockOpen, 1, true);
    } catch (const std::exception&) {
    }
    if (!alone) RefuseInUse(dbf.Path());
}

void TTablesAlone::Take(const std::string& dbfFile)
{
    xbase::PosixFile file;
    try {
        file = xbase::PosixFile(dbfFile, xbase::PosixFile::Mode::ReadWrite);
    } catch (const std::exception&) {
        RefuseInUse(dbfFile);
    }
    TakeTableAlone(file);
    m_files.push_back(std::move(file));
}

void TTablesAlone::TakeFolder(const std::string& folder)
{
    namespace stdfs = std::filesystem;
    std::vector<std::string> tables;
    std::error_code ec;
    // An iterator error stops the walk. Nothing is taken until the whole tree has been listed, so
    // a listing error takes no table.
    for (stdfs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind) && enc::AsciiUpper(it->path().extension().string()) == ".DBF")
            tables.push_back(it->path().string());
    }
    if (ec) throw Exception("read " + folder + ": " + ec.message());
    std::sort(tables.begin(), tables.end());
    for (const std::string& table : tables) Take(table);
}

}  // namespace qs::api
