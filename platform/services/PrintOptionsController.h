#pragma once
// The print options of one job, as the platform shows them: the printer (from those the print
// service knows, or a line saying that none was found), the pages to print when the job shows
// the page range, and printing on both sides (on the long edge). Print hands the job to the
// print service off the main thread and closes the options; a job the service refuses is told
// in an alert. Cancel closes them and prints nothing.
#include <functional>
#include <memory>
#include <vector>

#include "platform/services/CupsPrinting.h"
#include "platform/services/PrintService.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform {

class PrintOptionsController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr Size kSize{320, 330};

  // `close` takes the options off the screen (a popover's or a sheet's way).
  PrintOptionsController(PrintJob job, std::function<void()> close);
  ~PrintOptionsController() override;

  const PrintJob& job() const { return job_; }
  // The printers found, once the print service answered; the chosen one's index, or -1.
  const std::vector<cups::Printer>& printers() const { return printers_; }
  int chosenPrinter() const { return chosen_; }
  bool isLookingForPrinters() const { return looking_; }
  Label* printerStatusLabel() const { return printerStatus_.get(); }
  TextField* pagesField() const { return pages_.get(); }
  Switch* duplexSwitch() const { return duplex_.get(); }
  Label* errorLabel() const { return error_.get(); }
  BarButtonItem* printButton() const { return printItem_.get(); }

  // The printers the print service answered with.
  void printersFound(std::vector<cups::Printer> printers);
  void printSelected();
  void cancelSelected();

  int tableViewNumberOfRowsInSection(TableView&, int) override { return static_cast<int>(printers_.size()); }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, IndexPath indexPath) override;
  bool tableViewCanEditRowAtIndexPath(TableView&, IndexPath) override { return false; }
  void tableViewDidSelectRowAtIndexPath(TableView&, IndexPath indexPath) override;

 protected:
  void loadView() override;

 private:
  void showError(const std::string& message);

  PrintJob job_;
  std::function<void()> close_;
  std::vector<cups::Printer> printers_;
  int chosen_ = -1;
  bool looking_ = true;
  std::shared_ptr<NavigationBar> bar_;
  std::shared_ptr<BarButtonItem> printItem_;
  std::shared_ptr<Label> printerStatus_;
  std::shared_ptr<TableView> printerTable_;
  std::shared_ptr<TextField> pages_;
  std::shared_ptr<Switch> duplex_;
  std::shared_ptr<Label> error_;
};

}  // namespace platform
