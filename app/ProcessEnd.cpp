#include "app/ProcessEnd.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/ui/DisplayThreads.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tandor {

int processEndStatus(int status) {
#if defined(__SANITIZE_THREAD__)
  platform::displayThreads::waitUntilNoneUnderWay();
  return status;
#else
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  ::_exit(status);
#endif
}

}  // namespace tandor
