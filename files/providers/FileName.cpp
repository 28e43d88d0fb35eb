/*
 * Checks a name by its characters alone, without looking at the disk or its length.
 */
#include "files/providers/FileName.h"

namespace tandor {

bool isSingleFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace tandor
