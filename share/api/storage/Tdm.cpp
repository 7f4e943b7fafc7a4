#include "share/api/storage/Tdm.h"

#include "platform/base/App.h"
#include "platform/xbase/Index.h"

namespace qs::api {

Tdm::Tdm() { xbase::TableIndex::Install(m_engine); }

Tdm& dm() { return App::Instance().GetOrCreate<Tdm>(); }

}  // namespace qs::api
