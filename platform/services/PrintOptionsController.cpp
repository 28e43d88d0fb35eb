/*
 * Lays out the print form in code and turns what is entered there into a request to PrintService.
 * loadView builds the controls with Print disabled, and printersFound later fills the table and
 * enables the button when there is a printer to choose. Row taps move chosen_, which printSelected
 * reads together with the page field and the switch before it submits and closes. Problems found
 * before submission go to the red label and leave the form up; a refused job is known only after
 * the form was closed, so it is told in an alert.
 */
#include "platform/services/PrintOptionsController.h"

#include "platform/foundation/Bundle.h"
#include "platform/services/PageRanges.h"
#include "platform/services/PrintDocument.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Look.h"

namespace platform {
namespace {
constexpr double kMargin = 15;
constexpr double kLabelWidth = 110;
constexpr double kRowHeight = 44;
// Dark enough on white for small text (a contrast above 4.5).
constexpr Color kErrorRed{0.7f, 0.05f, 0.05f, 1.0f};

std::shared_ptr<Label> rowLabel(const char* text, double y, double width = kLabelWidth) {
  auto label = std::make_shared<Label>(Rect(kMargin, y, width, 30));
  label->setText(localized(text));
  return label;
}
}  // namespace

PrintOptionsController::PrintOptionsController(PrintJob job, std::function<void()> close)
    : job_(std::move(job)), close_(std::move(close)) {
  setContentSizeForViewInPopover(kSize);
}

// The table is shared and holds this controller as a plain pointer, so both links are cut in case
// it outlives the controller. The table is null when the view was never loaded.
PrintOptionsController::~PrintOptionsController() {
  if (printerTable_) {
    printerTable_->setDataSource(nullptr);
    printerTable_->setDelegate(nullptr);
  }
}

void PrintOptionsController::loadView() {
  auto view = std::make_shared<View>(Rect(Point{}, kSize));
  view->setBackgroundColor(look::kWhite);
  bar_ = std::make_shared<NavigationBar>(Rect(0, 0, kSize.width, NavigationBar::kHeight));
  bar_->setAutoresizingMask(AutoresizingFlexibleWidth);
  // This controller owns the bar and its items, so a strong capture would make a cycle that is
  // never freed. Locking on a tap also keeps the controller alive through the action, which
  // matters because closing may release its last outside owner.
  std::weak_ptr<ViewController> self = weak_from_this();
  auto on = [self](void (PrintOptionsController::*action)()) {
    return [self, action](BarButtonItem&) {
      if (auto options = std::static_pointer_cast<PrintOptionsController>(self.lock())) ((*options).*action)();
    };
  };
  auto item = std::make_shared<NavigationItem>();
  item->setTitle(localized("Printer Options"));
  item->setLeftBarButtonItem(BarButtonItem::withTitle(localized("Cancel"), BarButtonItemStyle::Bordered,
                                                      on(&PrintOptionsController::cancelSelected)));
  printItem_ = BarButtonItem::withTitle(localized("Print"), BarButtonItemStyle::Done,
                                        on(&PrintOptionsController::printSelected));
  // Print waits for printersFound, since until then there is no printer to send to.
  printItem_->setEnabled(false);
  item->setRightBarButtonItem(printItem_);
  bar_->setItems({item});
  view->addSubview(bar_);

  double y = NavigationBar::kHeight + 8;
  view->addSubview(rowLabel("Printer", y));
  // The width is 320 - 2 * 15 - 110 = 180, so the label starts at 125 and ends at 305, the right
  // margin.
  printerStatus_ = std::make_shared<Label>(Rect(kMargin + kLabelWidth, y, kSize.width - 2 * kMargin - kLabelWidth, 30));
  printerStatus_->setTextColor(look::kSecondaryText);
  printerStatus_->setText(localized("Looking for printers..."));
  view->addSubview(printerStatus_);
  y += 34;
  printerTable_ = std::make_shared<TableView>(Rect(0, y, kSize.width, 3 * kRowHeight));
  printerTable_->setRowHeight(kRowHeight);
  printerTable_->setDataSource(this);
  printerTable_->setDelegate(this);
  printerTable_->setHidden(true);
  view->addSubview(printerTable_);
  y += 3 * kRowHeight + 8;
  if (job_.showsPageRange) {
    view->addSubview(rowLabel("Pages", y));
    pages_ = std::make_shared<TextField>(Rect(kMargin + kLabelWidth, y, kSize.width - 2 * kMargin - kLabelWidth, 31));
    pages_->setBorderStyle(TextBorderStyle::RoundedRect);
    pages_->setPlaceholder(localized("All Pages"));
    view->addSubview(pages_);
  }
  // The step is taken even when the job has no page field, so the rows below keep their places in
  // both layouts.
  y += 40;
  view->addSubview(rowLabel("Double-sided", y, 2 * kLabelWidth));  // the switch is at the far right
  duplex_ = std::make_shared<Switch>();
  duplex_->setFrame(Rect(kSize.width - kMargin - duplex_->frame().width(), y + 1, duplex_->frame().width(),
                         duplex_->frame().height()));
  // The switch knows only on and off: a job that asks for ShortEdge starts as off, just like None.
  duplex_->setOn(job_.info.duplex == PrintDuplex::LongEdge);
  view->addSubview(duplex_);
  y += 36;
  error_ = std::make_shared<Label>(Rect(kMargin, y, kSize.width - 2 * kMargin, 40));
  error_->setTextColor(kErrorRed);
  error_->setNumberOfLines(2);
  error_->setFontSize(look::kSmallSize);
  error_->setHidden(true);
  view->addSubview(error_);
  setView(view);
}

void PrintOptionsController::printersFound(std::vector<cups::Printer> printers) {
  // Called for its effect: it makes sure loadView has run, because the controls used below do not
  // exist before that.
  view();
  looking_ = false;
  printers_ = std::move(printers);
  // The first printer is chosen in advance, so Print works without a tap on the table. With an
  // empty list the index is -1 and the button stays disabled.
  chosen_ = printers_.empty() ? -1 : 0;
  printerStatus_->setText(printers_.empty() ? localized("No printers found") : std::string());
  printerTable_->setHidden(printers_.empty());
  printerTable_->reloadData();
  printItem_->setEnabled(chosen_ >= 0);
}

std::shared_ptr<TableViewCell> PrintOptionsController::tableViewCellForRowAtIndexPath(TableView&, IndexPath indexPath) {
  auto cell = std::make_shared<TableViewCell>();
  cell->textLabel()->setText(printers_[static_cast<std::size_t>(indexPath.row)].name);
  cell->setAccessoryType(indexPath.row == chosen_ ? TableViewCellAccessoryType::Checkmark
                                                  : TableViewCellAccessoryType::None);
  return cell;
}

void PrintOptionsController::tableViewDidSelectRowAtIndexPath(TableView& table, IndexPath indexPath) {
  // Reloading rebuilds the cells, which takes the checkmark off the old row as well as putting it
  // on the new one.
  chosen_ = indexPath.row;
  table.reloadData();
}

void PrintOptionsController::showError(const std::string& message) {
  error_->setText(message);
  error_->setHidden(false);
}

void PrintOptionsController::printSelected() {
  // This method is public and can be reached before any printer is known; -1 cast to an unsigned
  // index would read far outside printers_.
  if (chosen_ < 0) return;
  // A job without the page field is parsed as empty text, the same as a field left blank. A
  // missing result means the text could not be read, and the form stays open for a correction.
  auto ranges = pageRangesFromText(pages_ ? pages_->text() : std::string());
  if (!ranges) {
    showError(localized("Pages: page numbers and ranges, such as 1-3, 5"));
    return;
  }
  auto document = printDocumentOf(job_);
  if (!document) {
    showError(localized("The page could not be made ready for printing."));
    return;
  }
  cups::JobOptions options{printers_[static_cast<std::size_t>(chosen_)].name, job_.info.jobName, *ranges,
                           duplex_->isOn()};
  // The callback captures nothing from this controller, which is usually gone by the time the
  // answer arrives. A job id above 0 counts as accepted and stays silent.
  PrintService::shared().submit(
      std::move(options), std::move(document->bytes), document->pdf, [](const cups::Submission& submission) {
        if (submission.jobId > 0) return;
        auto alert =
            std::make_shared<AlertView>(localized("Print Message"), localized("Printing failed: ") + submission.error,
                                        nullptr, localized("Dismiss"));
        alert->show();
      });
  // Only closes the form, through the same path as Cancel; the job submitted above is not
  // recalled.
  cancelSelected();
}

void PrintOptionsController::cancelSelected() {
  // Emptying close_ before the call makes closing happen once at most, so a second tap does
  // nothing. The local copy also keeps the function alive if running it releases this controller.
  if (auto close = std::exchange(close_, nullptr)) close();
}

}  // namespace platform
