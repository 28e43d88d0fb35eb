#include "app/ProcessAge.h"

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace tandor {

double secondsSinceProcessStart() {
  // The 22nd field of the process's stat line: its start, in clock ticks since the boot. The
  // second field (the name, in parentheses) may hold spaces, so fields are counted after it.
  std::ifstream in("/proc/self/stat");
  std::string line;
  std::getline(in, line);
  const auto nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return 0;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string field;
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index < 22) continue;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return 0;
    const double started = static_cast<double>(std::stoull(field)) / static_cast<double>(ticksPerSecond);
    const double age = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - started;
    return age > 0 ? age : 0;
  }
  return 0;
}

}  // namespace tandor
