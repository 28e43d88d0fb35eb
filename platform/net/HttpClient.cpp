#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/BandwidthLimit.h"
#include "platform/net/CookieStore.h"
#include "platform/net/HttpTransfer.h"

namespace platform {
namespace {
// While transfers are under way the worker wakes this often to check their time limits and the
// bandwidth limit; with none it sleeps until new work wakes it.
constexpr int pollMilliseconds = 50;
constexpr int idleMilliseconds = std::numeric_limits<int>::max();

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Runs one round of a multi handle: lets libcurl work, then reports each finished handle.
template <class Completed>
void pump(CURLM* multi, Completed&& completed) {
  int running = 0;
  curl_multi_perform(multi, &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE) completed(message->easy_handle, message->data.result);
  }
}
// Ends a transfer that ran past one of its time limits, with one line saying which.
void endOutOfTime(HttpTransfer& transfer, const std::string& why) {
  logWarning("HTTP request to " + transfer.url() + " ended: " + why);
  transfer.finishWithError(*httpErrorFor(CURLE_OPERATION_TIMEDOUT));
}

// libcurl's own time-out (no connection within the request's time-out) is named as well.
void noteCurlTimeOut(HttpTransfer& transfer, CURLcode code) {
  if (code == CURLE_OPERATION_TIMEDOUT)
    logWarning("HTTP request to " + transfer.url() + " ended: no connection in time");
}

// The failure of an answer whose body has grown past what the caller takes in.
std::optional<HttpError> pastBodyBound(std::uint64_t received, std::uint64_t bound) {
  if (received <= bound) return std::nullopt;
  return HttpError{kHttpErrorDataLengthExceedsMaximum,
                   "The answer is larger than " + std::to_string(bound) + " bytes, the most this request takes."};
}
}  // namespace

void HttpTask::cancel() { cancelled_ = true; }

struct HttpClient::Worker {
  struct Job {
    std::shared_ptr<HttpTask> task;
    std::unique_ptr<HttpTransfer> transfer;
  };

  Worker() : multi(curl_multi_init()), thread([this] { run(); }) {}

  ~Worker() {
    end();
    for (auto& [easy, job] : active) curl_multi_remove_handle(multi, easy);
    active.clear();
    curl_multi_cleanup(multi);
  }

  // Stops the thread and waits for it; the transfers under way end without a report.
  void end() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    curl_multi_wakeup(multi);
    if (thread.joinable()) thread.join();
  }

  void add(Job job) {
    {
      std::lock_guard lock(mutex);
      pending.push_back(std::move(job));
    }
    curl_multi_wakeup(multi);
  }

  void run() {
    while (true) {
      std::vector<Job> incoming;
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        incoming.swap(pending);
      }
      for (auto& job : incoming) {
        if (job.task->isCancelled()) continue;  // never started: nothing to report
        if (auto error = job.transfer->prepare()) {
          job.transfer->finishWithError(*error);
          continue;
        }
        CURL* easy = job.transfer->handle();
        curl_multi_add_handle(multi, easy);
        active.emplace(easy, std::move(job));
      }
      pump(multi, [this](CURL* easy, CURLcode code) {
        auto it = active.find(easy);
        if (it == active.end()) return;
        curl_multi_remove_handle(multi, easy);
        noteCurlTimeOut(*it->second.transfer, code);
        if (it->second.transfer->finish(code))
          active.erase(it);
        else
          curl_multi_add_handle(multi, easy);  // the next hop of a redirect
      });
      auto now = std::chrono::steady_clock::now();
      for (auto it = active.begin(); it != active.end();) {
        auto next = std::next(it);
        if (it->second.task->isCancelled()) {
          retire(it);
        } else if (auto why = it->second.transfer->timeLimitPassed(now)) {
          endOutOfTime(*it->second.transfer, *why);
          retire(it);
        } else {
          it->second.transfer->resumeIfAllowed();
        }
        it = next;
      }
      // libcurl wakes sooner for its own time-outs, and curl_multi_wakeup for new work or the end.
      curl_multi_poll(multi, nullptr, 0, active.empty() ? idleMilliseconds : pollMilliseconds, nullptr);
    }
  }

  void retire(std::map<CURL*, Job>::iterator it) {
    curl_multi_remove_handle(multi, it->first);
    active.erase(it);
  }

  CURLM* multi;
  std::mutex mutex;
  std::vector<Job> pending;
  bool stopping = false;
  std::map<CURL*, Job> active;  // touched by the worker thread only
  std::thread thread;
};

HttpClient& HttpClient::shared() {
  // Never destroyed: a request may still be started while the statics go. As the program exits
  // its thread is ended and joined, before the statics made before it go; what the transfers
  // reach for (the cookies, the bandwidth limit, the main run loop) is made first for that.
  static HttpClient* client = [] {
    RunLoop::main();
    CookieStore::shared();
    BandwidthLimit::shared();
    auto* made = new HttpClient();
    std::atexit([] { shared().worker_->end(); });
    return made;
  }();
  return *client;
}

HttpClient::HttpClient() {
  initialiseCurlOnce();
  worker_ = std::make_unique<Worker>();
}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpTask> HttpClient::start(HttpRequest request, HttpCallbacks callbacks) {
  auto task = std::make_shared<HttpTask>();
  auto shared = std::make_shared<HttpCallbacks>(std::move(callbacks));
  // Every report hops to the main run loop and is dropped there once the task is cancelled.
  auto onMain = [task, shared](auto deliver) {
    RunLoop::main().performOnMainThread([task, shared, deliver = std::move(deliver)] {
      if (!task->isCancelled()) deliver(*shared);
    });
  };
  HttpTransfer::Events events;
  events.response = [onMain](const HttpResponse& response) {
    onMain([response](HttpCallbacks& c) {
      if (c.onResponse) c.onResponse(response);
    });
  };
  events.data = [onMain, received = std::uint64_t{0},
                 bound = request.maxBodyBytes](std::string_view bytes) mutable -> std::optional<HttpError> {
    received += bytes.size();
    if (auto failure = pastBodyBound(received, bound)) return failure;
    onMain([bytes = std::string(bytes)](HttpCallbacks& c) {
      if (c.onData) c.onData(bytes);
    });
    return std::nullopt;
  };
  if (shared->onProgress) {
    events.progress = [onMain](const HttpProgress& progress) {
      onMain([progress](HttpCallbacks& c) { c.onProgress(progress); });
    };
  }
  events.done = [onMain](const std::optional<HttpError>& error) {
    onMain([error](HttpCallbacks& c) {
      if (error) {
        if (c.onFailed) c.onFailed(*error);
      } else if (c.onFinished) {
        c.onFinished();
      }
    });
  };
  startTransfer(task, std::move(request), std::move(events));
  return task;
}

void HttpClient::startTransfer(const std::shared_ptr<HttpTask>& task, HttpRequest request,
                               HttpTransfer::Events events) {
  auto transfer = std::make_unique<HttpTransfer>(std::move(request), std::move(events));
  transfer->shareBandwidthLimit();
  worker_->add({task, std::move(transfer)});
}

HttpResult HttpClient::performSynchronously(const HttpRequest& request) {
  initialiseCurlOnce();
  HttpResult result;
  bool done = false;
  HttpTransfer::Events events;
  events.response = [&](const HttpResponse& response) { result.response = response; };
  events.data = [&](std::string_view bytes) -> std::optional<HttpError> {
    if (auto failure = pastBodyBound(result.body.size() + bytes.size(), request.maxBodyBytes)) return failure;
    result.body.append(bytes);
    return std::nullopt;
  };
  events.done = [&](const std::optional<HttpError>& error) {
    result.error = error;
    done = true;
  };
  HttpTransfer transfer(request, std::move(events));
  if (auto error = transfer.prepare()) {
    result.error = error;
    return result;
  }
  CURLM* multi = curl_multi_init();
  curl_multi_add_handle(multi, transfer.handle());
  while (!done) {
    pump(multi, [&](CURL* easy, CURLcode code) {
      curl_multi_remove_handle(multi, easy);
      noteCurlTimeOut(transfer, code);
      if (!transfer.finish(code)) curl_multi_add_handle(multi, easy);
    });
    if (auto why = done ? std::nullopt : transfer.timeLimitPassed(std::chrono::steady_clock::now())) {
      endOutOfTime(transfer, *why);
    }
    if (!done) curl_multi_poll(multi, nullptr, 0, pollMilliseconds, nullptr);
  }
  curl_multi_remove_handle(multi, transfer.handle());  // still on it after a time-out
  curl_multi_cleanup(multi);
  return result;
}

}  // namespace platform
