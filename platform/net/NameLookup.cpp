#include "platform/net/NameLookup.h"

#include <atomic>
#include <deque>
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
  Done done;  // touched on the main thread only
  std::atomic<bool> cancelled{false};
};

namespace {

NameLookup::Endpoints systemResolve(const std::string& host, int port, boost::system::error_code& error) {
  // A context of the thread's own: its resolver runs the lookup right here.
  boost::asio::io_context context;
  tcp::resolver resolver(context);
  NameLookup::Endpoints endpoints;
  for (const auto& entry : resolver.resolve(host, std::to_string(port), error)) endpoints.push_back(entry.endpoint());
  return endpoints;
}

// The lookups running and waiting. It is never destroyed: threads still looking up at the
// process's end find it in place.
struct Lookups {
  std::mutex mutex;
  NameLookup::Resolver resolver;
  std::size_t running = 0;
  std::deque<std::shared_ptr<NameLookup::Shared>> waiting;

  static Lookups& shared() {
    static auto* lookups = new Lookups();
    return *lookups;
  }

  void add(std::shared_ptr<NameLookup::Shared> lookup) {
    std::lock_guard lock(mutex);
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
    try {
      std::thread([this, lookup] {
        for (auto current = lookup; current; current = next()) answer(current);
      }).detach();
      ++running;
    } catch (const std::system_error&) {
      // No thread to be had: the lookup fails rather than wait for one.
      deliver(lookup, boost::system::errc::make_error_code(boost::system::errc::resource_unavailable_try_again), {});
    }
  }

  static void answer(const std::shared_ptr<NameLookup::Shared>& lookup) {
    if (lookup->cancelled) return;
    boost::system::error_code error;
    NameLookup::Endpoints endpoints = lookup->resolve(lookup->host, lookup->port, error);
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
