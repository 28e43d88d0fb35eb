#include "app/QuitSignals.h"

#include <pthread.h>

#include <csignal>
#include <string>

#include "platform/foundation/Log.h"

namespace tandor {
namespace {
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
}  // namespace

QuitSignals::QuitSignals(platform::RunLoop& loop) : loop_(loop), signals_(context_) {
  for (int signal : kQuitSignals) signals_.add(signal);
  signals_.async_wait([this](const boost::system::error_code& error, int signal) {
    if (error) return;
    platform::logInfo("signal " + std::to_string(signal) + ", quitting");
    // The quit is noted first: the main thread, once its run loop has stopped, goes the quit's
    // way (a window left to the display server), and a run loop that has not started yet sees it
    // before it would run. A run loop that is running is then stopped from here, at the end of
    // the work it is doing, and not behind the work queued for it (a server's flood can queue
    // seconds of it); the stop queued as well reaches one that starts in between.
    received_ = true;
    loop_.stop();
    loop_.performOnMainThread([this] { loop_.stop(); });
  });
  // The launcher held them back while the program loaded: one that came meanwhile is answered now.
  sigset_t quit;
  sigemptyset(&quit);
  for (int signal : kQuitSignals) sigaddset(&quit, signal);
  pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
  thread_ = std::thread([this] { context_.run(); });
}

QuitSignals::~QuitSignals() {
  context_.stop();
  if (thread_.joinable()) thread_.join();
}

void QuitSignals::ignoreFromNow() {
  // In place of the handler at once, so that no signal falls between it and the default action.
  for (int signal : kQuitSignals) std::signal(signal, SIG_IGN);
  context_.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace tandor
