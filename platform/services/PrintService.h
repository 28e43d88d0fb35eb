#pragma once
// The print service: the platform's print controller on the system's print service (CUPS).
// Each job presented is recorded (tests read what was asked) and its print options are shown
// (PrintOptionsController) when there is a window for them; the print service is asked for its
// printers, and given the job, on a worker of its own, never on the main thread.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/Value.h"
#include "platform/services/CupsPrinting.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

enum class PrintOutputType { General, Photo, Grayscale };
enum class PrintDuplex { None, LongEdge, ShortEdge };

struct PrintInfo {
  PrintOutputType outputType = PrintOutputType::General;
  std::string jobName;
  PrintDuplex duplex = PrintDuplex::None;
};

// How the print options are shown: a popover from a rectangle in a parent view (tablet), or a
// sheet (phone).
enum class PrintPresentation { Popover, Sheet };

struct PrintJob {
  PrintInfo info;
  bool showsPageRange = false;
  // What is printed: a data item as it is, or else a view through a page renderer that prints
  // the view's own formatter from `startPage`.
  std::optional<Data> printingItem;
  std::shared_ptr<View> renderedView;
  int startPage = 0;

  PrintPresentation presentation = PrintPresentation::Sheet;
  std::shared_ptr<View> popoverParentView;
  Rect popoverRect;
  bool animated = true;
};

class PopoverController;
class PrintOptionsController;

class PrintService {
 public:
  static PrintService& shared();

  // Whether the platform offers a print controller (on by default; tests switch it off).
  bool isPrintingAvailable() const;
  void setPrintingAvailable(bool available);

  // Records `job` and shows its print options: on the tablet a popover from its rectangle in
  // its parent view, on the phone a sheet over the shown screen. Main thread.
  void present(PrintJob job);
  // The options on screen, or nullptr.
  std::shared_ptr<PrintOptionsController> shownOptions() const;

  // Asks the print service for its printers off the main thread; `found` runs on the main thread.
  void findPrinters(std::function<void(std::vector<cups::Printer>)> found);
  // Hands a document to the print service off the main thread; `done` runs on the main thread.
  void submit(cups::JobOptions options, Data document, bool pdf, std::function<void(const cups::Submission&)> done);

  std::vector<PrintJob> jobs() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  bool available_ = true;
  std::vector<PrintJob> jobs_;
  // Main thread only.
  std::shared_ptr<PrintOptionsController> options_;
  std::shared_ptr<PopoverController> popover_;
  SerialQueue printing_;  // talks to the print service
};

}  // namespace platform
