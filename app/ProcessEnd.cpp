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
  // The race checker gives its verdict on either way out (it sees _exit as well), but only the
  // ordinary way checks the libraries' teardown too: it is taken unless a thread is still in the
  // display's library, where it may wait as long as the display server does not answer.
  if (!platform::displayThreads::underWay()) return status;
#endif
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  ::_exit(status);
}

}  // namespace tandor
