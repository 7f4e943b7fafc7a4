// A file written under a temporary name beside its target and put in its place only by Commit, so that
// a write that fails half-way leaves the file that was there (or none) instead of a broken one.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lib/Stream.h"

namespace qs::lib {

class TStagedFile {
public:
    // target is a Linux path whose folder exists; raises "can not create file :" when no temporary file
    // can be made there.
    explicit TStagedFile(std::string_view target);
    // Without Commit the temporary file is removed.
    ~TStagedFile();
    TStagedFile(const TStagedFile&) = delete;
    TStagedFile& operator=(const TStagedFile&) = delete;

    TFileStream& Stream() { return *m_stream; }
    const std::string& Target() const noexcept { return m_target; }
    // Closes the temporary file (writing is done) without putting it in place yet; raises "can not write
    // file :" when its bytes cannot be written.
    void Close();
    // Closes the file when still open and renames it to the target (keeping the mode of a file it
    // replaces); raises "can not write file :" when that fails, the target then being as it was.
    void Commit();

private:
    std::string m_target;
    std::string m_temp;
    std::unique_ptr<TFileStream> m_stream;
    bool m_committed = false;
};

}  // namespace qs::lib
