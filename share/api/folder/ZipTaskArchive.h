// Task packing (AddTaskToArchive) into a real "zipfile" archive: the archive writer of the common library
// behind the interface that packing queues its files through.
#pragma once

#include <string>

#include "lib/FileZip.h"
#include "share/api/folder/TaskFolder.h"

namespace qs::api {

class TZipTaskArchive final : public ITaskArchive {
public:
    // The writer stays the caller's, who saves it once the task is queued.
    explicit TZipTaskArchive(lib::FileZip_old::TFileZip& zip) : m_zip(zip) {}
    void AddFile(const std::string& fileName, const std::string& storedName) override
    {
        m_zip.AddFile(fileName, storedName);
    }

private:
    lib::FileZip_old::TFileZip& m_zip;
};

}  // namespace qs::api
