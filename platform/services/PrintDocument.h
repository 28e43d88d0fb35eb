#pragma once
// What a print job sends to the printer: its data item as it is, or else its view as a PDF
// document (a web page as the engine prints it, any other view as it is drawn).
#include <optional>

#include "platform/foundation/Value.h"
#include "platform/services/PrintService.h"

namespace platform {

struct PrintDocument {
  Data bytes;
  bool pdf = false;  // else the data item, whose type the print service finds out
};

// Main thread (a page is printed by its engine). Nothing when the job has neither or the page
// could not be printed.
std::optional<PrintDocument> printDocumentOf(const PrintJob& job);

}  // namespace platform
