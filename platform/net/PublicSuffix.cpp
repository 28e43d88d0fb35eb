#include "platform/net/PublicSuffix.h"

#include <libpsl.h>

#include <string>

namespace platform {
namespace {
// The newest list available: the system's list file when it is newer than the built-in one.
const psl_ctx_t* suffixList() {
  static const psl_ctx_t* list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return list;
}
}  // namespace

bool isPublicSuffix(std::string_view domain) {
  const psl_ctx_t* list = suffixList();
  if (!list) return false;
  std::string name(domain);
  return psl_is_public_suffix(list, name.c_str()) != 0;
}

}  // namespace platform
