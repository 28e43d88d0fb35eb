// tandor: holds the quit signals back from the first moment, then becomes the program itself
// (tandor-main, beside it), which answers them as soon as it runs. Loading the program's two
// hundred libraries takes a good part of a second on a busy machine, and a quit signal in that
// time would end it with no word and nothing saved; held back (blocked), a signal waits until the
// program's own handler takes it, since a blocked mask and a pending signal both survive exec.
// It uses the C library alone, so that it is loaded at once.
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int, char** argv) {
  sigset_t quit;
  sigemptyset(&quit);
  const int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int signal : kQuitSignals) sigaddset(&quit, signal);
  sigprocmask(SIG_BLOCK, &quit, nullptr);

  static const char kProgram[] = "tandor-main";
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  bool known = length > 0 && length < static_cast<ssize_t>(sizeof path);
  char* slash = known ? static_cast<char*>(memrchr(path, '/', static_cast<size_t>(length))) : nullptr;
  if (!slash || static_cast<size_t>(slash - path) + 1 + sizeof kProgram > sizeof path) {
    fputs("tandor: cannot find where the program lies\n", stderr);
    return 70;
  }
  memcpy(slash + 1, kProgram, sizeof kProgram);
  execv(path, argv);
  fprintf(stderr, "tandor: cannot start %s: %s\n", path, strerror(errno));
  return 70;
}
