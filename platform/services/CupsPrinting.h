#pragma once
// The system's print service (CUPS): the printers it knows and a job handed to it. Each call
// talks to the print service and may wait for it: call them off the main thread.
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::cups {

struct Printer {
  std::string name;
  bool isDefault = false;
};

// The printers the print service offers, the default one first; none when there is no print
// service or it knows no printer.
std::vector<Printer> findPrinters();

struct JobOptions {
  std::string printer;
  std::string title;
  std::string pageRanges;  // "" for every page, else as pageRangesFromText gives them
  bool duplexLongEdge = false;
};

struct Submission {
  int jobId = 0;      // above 0 once the print service took the job
  std::string error;  // why it did not, otherwise
};

// Hands `document` to the print service as one job (a PDF, or the data item as it is: the
// service finds out its type).
Submission submit(const JobOptions& options, const Data& document, bool pdf);

}  // namespace platform::cups
