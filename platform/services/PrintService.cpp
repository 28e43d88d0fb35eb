#include "platform/services/PrintService.h"

namespace platform {

PrintService& PrintService::shared() {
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
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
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
