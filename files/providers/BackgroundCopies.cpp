/*
 * Runs each copy on a worker thread and brings its result back to the main thread. start raises
 * the count and posts the busy notice, the worker calls runJob, and ended, queued on the main run
 * loop, lowers the count and hands over the error. running_ is changed only on the main thread, so
 * it needs no lock.
 */
#include "files/providers/BackgroundCopies.h"

#include "common/CommonUtils.h"
#include "common/SharedNotifications.h"
#include "files/providers/CopyIntoPlace.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace tandor {

namespace fs = std::filesystem;

namespace {

void postNotice(const char* notification, const std::string& message = {}) {
  platform::Dictionary info;
  if (!message.empty()) info[kMessageKey] = platform::Value(message);
  platform::NotificationCenter::defaultCenter().post(notification, nullptr, std::move(info));
}

// The copy proper, on its own thread: the entry, then its thumbnail (whose failure is ignored),
// then, for a move, the source with its thumbnail.
std::error_code runJob(const BackgroundCopies::Job& job) {
  // A failed copy returns here, before the source or any thumbnail is touched.
  if (auto error = copyIntoPlace(job.source, job.destination)) return error;
  const std::string sourcePreview = CommonUtils::previewFilename(job.source.string());
  copyIntoPlace(sourcePreview, CommonUtils::previewFilename(job.destination.string()));
  if (job.removeSource) {
    std::error_code ignored;
    fs::remove_all(job.source, ignored);
    fs::remove(sourcePreview, ignored);
  }
  return {};
}

}  // namespace

void BackgroundCopies::start(Job job, Done done) {
  const std::string name = job.destination.filename().string();
  postNotice(kShowActivityViewNotification,
             platform::localized(job.removeSource ? "Moving file" : "Copying file") + "\r" + name);
  ++running_;
  // Weak, so that a running copy does not keep its owner alive; if the owner is gone by the time
  // the result arrives, done is not called.
  std::weak_ptr<BackgroundCopies> weak = weak_from_this();
  threads_.start([weak, job = std::move(job), done = std::move(done)] {
    auto error = runJob(job);
    platform::RunLoop::main().performOnMainThread([weak, done, error] {
      if (auto self = weak.lock()) self->ended(done, error);
    });
  });
}

void BackgroundCopies::ended(const Done& done, std::error_code error) {
  // With two copies running, the first to end leaves 1 and the notice stays. Hiding comes before
  // done, so a job that done starts shows its notice afterwards.
  if (--running_ == 0) postNotice(kHideActivityViewNotification);
  if (done) done(error);
}

}  // namespace tandor
