/*
 * Keeps at most one current print form on the main thread and does the CUPS calls on a serial
 * queue, posting each result back through the main run loop. present replaces the earlier form and
 * starts a printer search for the new one, which later calls submit itself. The mutex covers just
 * the job list and the availability flag; the form and popover pointers rely on staying on the
 * main thread.
 */
#include "platform/services/PrintService.h"

#include "platform/foundation/RunLoop.h"
#include "platform/services/PrintOptionsController.h"
#include "platform/ui/Application.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {
// The screen a sheet goes on: the topmost one the key window shows, or nullptr.
ViewController* shownScreen() {
  Window* window = Application::shared().keyWindow();
  ViewController* screen = window ? window->rootViewController().get() : nullptr;
  while (screen && screen->presentedViewController()) screen = screen->presentedViewController();
  return screen;
}
}  // namespace

PrintService& PrintService::shared() {
  // Allocated once and not deleted, so work still queued at exit does not meet a destroyed
  // service.
  static PrintService* service = new PrintService();
  return *service;
}

bool PrintService::isPrintingAvailable() const {
  std::lock_guard lock(mutex_);
  return available_;
}

void PrintService::setPrintingAvailable(bool available) {
  std::lock_guard lock(mutex_);
  available_ = available;
}

void PrintService::present(PrintJob job) {
  {
    std::lock_guard lock(mutex_);
    // A copy is stored before it is known whether the options can be shown, so a job with nowhere
    // to appear is recorded too.
    jobs_.push_back(job);
  }
  if (popover_) popover_->dismiss(false);
  popover_.reset();
  options_.reset();
  bool popover =
      job.presentation == PrintPresentation::Popover && job.popoverParentView && job.popoverParentView->window();
  ViewController* screen = popover ? nullptr : shownScreen();
  if (!popover && !screen) return;  // nowhere to show the options
  // These are read out first because the job is moved into the controller below.
  std::shared_ptr<View> parent = job.popoverParentView;
  Rect from = job.popoverRect;
  bool animated = job.animated;
  options_ = std::make_shared<PrintOptionsController>(std::move(job), [this] {
    // Both members are emptied before dismissal, so shownOptions already answers nullptr, while
    // the locals keep the objects alive until it returns. A popover is dismissed through its own
    // controller, a sheet through the options.
    auto options = std::exchange(options_, nullptr);
    if (auto shown = std::exchange(popover_, nullptr)) {
      shown->dismiss(true);
    } else if (options) {
      options->dismissViewController(true);
    }
  });
  if (popover) {
    popover_ = std::make_shared<PopoverController>(options_);
    popover_->setPopoverContentSize(PrintOptionsController::kSize);
    popover_->presentFromRectInView(from, parent.get(), PopoverArrowDirectionAny, animated);
  } else {
    options_->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    screen->presentViewController(options_, animated);
  }
  // The search may finish after this form was closed or replaced; its answer is then dropped.
  std::weak_ptr<PrintOptionsController> weak = options_;
  findPrinters([weak](std::vector<cups::Printer> printers) {
    if (auto options = weak.lock()) options->printersFound(std::move(printers));
  });
}

std::shared_ptr<PrintOptionsController> PrintService::shownOptions() const {
  // A popover may vanish without the close function running, which leaves options_ set, so its
  // visibility is checked as well.
  if (popover_ && !popover_->isPopoverVisible()) return nullptr;
  return options_;
}

void PrintService::findPrinters(std::function<void(std::vector<cups::Printer>)> found) {
  printing_.async([found = std::move(found)]() mutable {
    auto printers = cups::findPrinters();
    RunLoop::main().performOnMainThread(
        [found = std::move(found), printers = std::move(printers)]() mutable { found(std::move(printers)); });
  });
}

void PrintService::submit(cups::JobOptions options, Data document, bool pdf,
                          std::function<void(const cups::Submission&)> done) {
  printing_.async(
      [options = std::move(options), document = std::move(document), pdf, done = std::move(done)]() mutable {
        auto submission = cups::submit(options, document, pdf);
        RunLoop::main().performOnMainThread([done = std::move(done), submission] {
          if (done) done(submission);
        });
      });
}

std::vector<PrintJob> PrintService::jobs() const {
  std::lock_guard lock(mutex_);
  return jobs_;
}

void PrintService::clear() {
  std::lock_guard lock(mutex_);
  jobs_.clear();
}

}  // namespace platform
