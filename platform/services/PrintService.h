#pragma once
// The print service: the print options that the platform would show, recorded as jobs.
// Nothing is printed; tests and the program read what was asked.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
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

class PrintService {
 public:
  static PrintService& shared();

  // Whether the platform offers a print controller (on by default; tests switch it off).
  bool isPrintingAvailable() const;
  void setPrintingAvailable(bool available);

  // Shows the print options for `job`: recorded, never printed.
  void present(PrintJob job);

  std::vector<PrintJob> jobs() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  bool available_ = true;
  std::vector<PrintJob> jobs_;
};

}  // namespace platform
