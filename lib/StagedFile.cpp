/*
 * Writes a file under a unique temporary name beside its target and moves it into place only on
 * Commit. The constructor reserves the name with mkstemp and reopens it as a TFileStream. Commit
 * closes the stream, sets the mode and renames the file over the target. The destructor removes
 * the temporary file unless Commit finished.
 */
#include "lib/StagedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "lib/Texts.h"

namespace qs::lib {

TStagedFile::TStagedFile(std::string_view target) : m_target(target), m_temp(m_target + ".XXXXXX")
{
    const int fd = ::mkstemp(m_temp.data());
    if (fd < 0) throw qs::Exception(std::string(texts::kCanNotCreateFile) + m_target);
    ::close(fd);
    try {
        m_stream = std::make_unique<TFileStream>(m_temp, TFileStream::Mode::Create);
    } catch (...) {
        ::unlink(m_temp.c_str());
        throw;
    }
}

TStagedFile::~TStagedFile()
{
    m_stream.reset();
    if (!m_committed) ::unlink(m_temp.c_str());
}

void TStagedFile::Close()
{
    if (!m_stream) return;
    bool ok = true;
    try {
        m_stream->Close();
    } catch (const qs::Exception&) {
        ok = false;
    }
    m_stream.reset();
    if (!ok) throw qs::Exception(std::string(texts::kCanNotWriteFile) + m_target);
}

void TStagedFile::Commit()
{
    Close();
    bool ok = true;
    // mkstemp makes the file private: take the mode of the file replaced, else what a new file gets.
    struct stat st {};
    mode_t mode = 0;
    if (::stat(m_target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // chmod comes before rename so the target never appears with the private mode mkstemp gave. If
    // either call fails, m_committed stays false and the destructor unlinks the temporary file.
    ok = ok && ::chmod(m_temp.c_str(), mode) == 0 && std::rename(m_temp.c_str(), m_target.c_str()) == 0;
    if (!ok) throw qs::Exception(std::string(texts::kCanNotWriteFile) + m_target);
    m_committed = true;
}

}  // namespace qs::lib
