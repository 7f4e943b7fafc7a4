/*
 * Starts GMime once per process, even when several threads call Init at the same time.
 */
#include "transport/Gmime.h"

#include <mutex>

namespace qs::transport::gmime {

void Init()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

}  // namespace qs::transport::gmime
