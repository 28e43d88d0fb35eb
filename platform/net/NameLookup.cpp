#include "platform/net/NameLookup.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/foundation/RunLoop.h"

namespace platform {

using boost::asio::ip::tcp;

// One lookup as its thread and the main thread both see it.
struct NameLookup::Shared {
  std::string host;
  int port = 0;
  Resolver resolve;  // the resolver in place when the lookup started
  Done done;         // touched on the main thread only
  std::atomic<bool> cancelled{false};
};

namespace {

// The system's lookup cannot be interrupted: told to stop, it still runs to its end, which the
// name servers' own time-outs bound (seconds, with a name server that does not answer).
NameLookup::Endpoints systemResolve(const std::string& host, int port, std::stop_token,
                                    boost::system::error_code& error) {
  // A context of the thread's own: its resolver runs the lookup right here.
  boost::asio::io_context context;
  tcp::resolver resolver(context);
  NameLookup::Endpoints endpoints;
  for (const auto& entry : resolver.resolve(host, std::to_string(port), error)) endpoints.push_back(entry.endpoint());
  return endpoints;
}

// The lookups running and waiting, and the threads that run them. It is never destroyed: a
// stream may still start a lookup while the statics go. As the program exits its threads are
// told to stop and joined, before the statics made before it go; a system lookup that does not
// end within kExitPatience is left to the process's end rather than hold the quit back (its
// thread touches only this never-destroyed state and its own lookup from then on).
struct Lookups {
  static constexpr auto kExitPatience = std::chrono::seconds(1);

  std::mutex mutex;
  std::condition_variable threadEnded;
  NameLookup::Resolver resolver;
  bool ending = false;
  std::size_t running = 0;
  std::deque<std::shared_ptr<NameLookup::Shared>> waiting;
  std::list<std::jthread> threads;
  // Threads that have taken their last lookup and are ending, to be joined.
  std::vector<std::thread::id> finished;

  static Lookups& shared() {
    static auto* lookups = [] {
      RunLoop::main();  // made first: the answers go to it
      auto* made = new Lookups();
      std::atexit([] { shared().end(); });
      return made;
    }();
    return *lookups;
  }

  void add(std::shared_ptr<NameLookup::Shared> lookup) {
    std::lock_guard lock(mutex);
    if (ending) return;  // the program is ending: nobody would see the answer
    lookup->resolve = resolver ? resolver : systemResolve;
    // Lookups given up while they waited leave, so that the queue holds live ones only.
    std::erase_if(waiting, [](const auto& waiter) { return waiter->cancelled.load(); });
    if (running >= NameLookup::kMaxRunning) {
      waiting.push_back(std::move(lookup));
      return;
    }
    launch(std::move(lookup));
  }

  // Called with the mutex held.
  void launch(std::shared_ptr<NameLookup::Shared> lookup) {
    joinFinished();
    try {
      threads.emplace_back([this, lookup](std::stop_token stop) {
        for (auto current = lookup; current; current = next()) answer(current, stop);
      });
      ++running;
    } catch (const std::system_error&) {
      // No thread to be had: the lookup fails rather than wait for one.
      deliver(lookup, boost::system::errc::make_error_code(boost::system::errc::resource_unavailable_try_again), {});
    }
  }

  // Called with the mutex held. The threads joined here hold no lock and have nothing left to do.
  void joinFinished() {
    for (const auto id : finished) {
      auto thread = std::find_if(threads.begin(), threads.end(), [id](const auto& t) { return t.get_id() == id; });
      thread->join();
      threads.erase(thread);
    }
    finished.clear();
  }

  // As the program exits: lookups waiting are dropped, running ones told to stop, and every
  // thread that ends within kExitPatience joined; the others are let go.
  void end() {
    std::unique_lock lock(mutex);
    ending = true;
    waiting.clear();
    for (auto& thread : threads) thread.request_stop();
    threadEnded.wait_for(lock, kExitPatience, [this] { return running == 0; });
    joinFinished();
    for (auto& thread : threads) thread.detach();
    threads.clear();
  }

  static void answer(const std::shared_ptr<NameLookup::Shared>& lookup, std::stop_token stop) {
    if (lookup->cancelled) return;
    boost::system::error_code error;
    NameLookup::Endpoints endpoints = lookup->resolve(lookup->host, lookup->port, stop, error);
    if (stop.stop_requested()) return;
    if (!error && endpoints.empty()) error = boost::asio::error::host_not_found;
    deliver(lookup, error, std::move(endpoints));
  }

  static void deliver(const std::shared_ptr<NameLookup::Shared>& lookup, boost::system::error_code error,
                      NameLookup::Endpoints endpoints) {
    if (lookup->cancelled) return;
    RunLoop::main().performOnMainThread([lookup, error, endpoints = std::move(endpoints)] {
      if (lookup->cancelled || !lookup->done) return;
      auto done = std::move(lookup->done);
      lookup->done = nullptr;
      done(error, endpoints);
    });
  }

  // The next lookup for a thread that finished its own, or nullptr (the thread ends).
  std::shared_ptr<NameLookup::Shared> next() {
    std::lock_guard lock(mutex);
    while (!waiting.empty()) {
      auto lookup = std::move(waiting.front());
      waiting.pop_front();
      if (!lookup->cancelled) return lookup;
    }
    --running;
    finished.push_back(std::this_thread::get_id());
    threadEnded.notify_all();
    return nullptr;
  }
};

}  // namespace

std::shared_ptr<NameLookup> NameLookup::start(const std::string& host, int port, Done done) {
  std::shared_ptr<NameLookup> lookup(new NameLookup());
  lookup->shared_ = std::make_shared<Shared>();
  lookup->shared_->host = host;
  lookup->shared_->port = port;
  lookup->shared_->done = std::move(done);
  Lookups::shared().add(lookup->shared_);
  return lookup;
}

void NameLookup::setResolver(Resolver resolver) {
  Lookups& lookups = Lookups::shared();
  std::lock_guard lock(lookups.mutex);
  lookups.resolver = std::move(resolver);
}

NameLookup::~NameLookup() { cancel(); }

void NameLookup::cancel() {
  shared_->cancelled = true;
  shared_->done = nullptr;
}

}  // namespace platform
