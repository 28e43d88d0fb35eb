/*
 * Lists printers and submits jobs over CUPS's default connection. A submission runs in a fixed
 * order: create the job, start its document, write the bytes, finish the document. Once a job
 * exists, a failure in a later step cancels it.
 */
#include "platform/services/CupsPrinting.h"

#include <cups/cups.h>

#include <algorithm>

namespace platform::cups {

std::vector<Printer> findPrinters() {
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  std::vector<Printer> printers;
  for (int i = 0; i < count; ++i) {
    // An instance ("printer/duplex") is a set of options of a printer listed already.
    if (dests[i].instance) continue;
    printers.push_back({dests[i].name, dests[i].is_default != 0});
  }
  cupsFreeDests(count, dests);
  // The partition is stable, so the other printers keep the order CUPS gave them.
  std::stable_partition(printers.begin(), printers.end(), [](const Printer& p) { return p.isDefault; });
  return printers;
}

Submission submit(const JobOptions& options, const Data& document, bool pdf) {
  cups_option_t* settings = nullptr;
  int count = 0;
  // cupsAddOption may reallocate the array, so both the returned count and settings must carry
  // into the next call.
  count = cupsAddOption("sides", options.duplexLongEdge ? "two-sided-long-edge" : "one-sided", count, &settings);
  if (!options.pageRanges.empty()) count = cupsAddOption("page-ranges", options.pageRanges.c_str(), count, &settings);
  Submission result;
  int job = cupsCreateJob(CUPS_HTTP_DEFAULT, options.printer.c_str(), options.title.c_str(), count, settings);
  cupsFreeOptions(count, settings);
  if (job <= 0) {
    result.error = cupsLastErrorString();
    return result;
  }
  const char* format = pdf ? CUPS_FORMAT_PDF : CUPS_FORMAT_AUTO;
  bool sent = cupsStartDocument(CUPS_HTTP_DEFAULT, options.printer.c_str(), job, options.title.c_str(), format, 1) ==
                  HTTP_STATUS_CONTINUE &&
              cupsWriteRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char*>(document.data()),
                                   document.size()) == HTTP_STATUS_CONTINUE;
  ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, options.printer.c_str());
  // IPP's successful statuses run up to IPP_STATUS_OK_CONFLICTING, so a job with some options
  // ignored or substituted still counts as taken.
  if (!sent || finished > IPP_STATUS_OK_CONFLICTING) {
    // Copied before the cancel, which replaces CUPS's last error.
    result.error = cupsLastErrorString();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, options.printer.c_str(), job, 0);
    return result;
  }
  result.jobId = job;
  return result;
}

}  // namespace platform::cups
