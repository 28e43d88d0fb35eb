/*
 * Hands a view or a block of data to the print helper and reads back the jobs that the shared
 * print service recorded. The service and the device idiom belong to the whole process, so the
 * fixture clears and restores them around a test; a test picks its idiom before it prints.
 */
#include <gtest/gtest.h>

#include "common/CommonUtils.h"
#include "platform/services/PrintService.h"
#include "platform/ui/Device.h"

using namespace tandor;
using platform::PrintService;

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.clear();
    service.setPrintingAvailable(true);
  }
  void TearDown() override {
    service.clear();
    service.setPrintingAvailable(true);
    platform::Device::setIdiom(idiom);
  }
  void print(const std::shared_ptr<platform::View>& view, const std::optional<platform::Data>& data) {
    CommonUtils::printPageViewToPrintDataToPrintMenuParentViewMenuCoord("Receipt", view, data, parent, coord);
  }

  PrintService& service = PrintService::shared();
  // Read while the fixture is built, before a test body changes the idiom, so that TearDown can
  // put the old one back.
  platform::UserInterfaceIdiom idiom = platform::Device::idiom();
  std::shared_ptr<platform::View> page = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 480));
  std::shared_ptr<platform::View> parent = std::make_shared<platform::View>(platform::Rect(0, 0, 768, 1024));
  platform::Rect coord{10, 20, 44, 44};
};

TEST_F(PrintingTest, PhonePrintsTheViewFromASheet) {
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
  print(page, std::nullopt);
  auto jobs = service.jobs();
  ASSERT_EQ(jobs.size(), 1u);
  const auto& job = jobs[0];
  EXPECT_EQ(job.info.jobName, "Receipt");
  EXPECT_EQ(job.info.outputType, platform::PrintOutputType::General);
  EXPECT_EQ(job.info.duplex, platform::PrintDuplex::LongEdge);
  EXPECT_TRUE(job.showsPageRange);
  // Without data the view itself is rendered, from page 0, and no printing item is set.
  EXPECT_EQ(job.renderedView, page);
  EXPECT_EQ(job.startPage, 0);
  EXPECT_FALSE(job.printingItem);
  EXPECT_EQ(job.presentation, platform::PrintPresentation::Sheet);
  EXPECT_TRUE(job.animated);
}

TEST_F(PrintingTest, TabletPrintsTheDataItemFromAPopover) {
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
  print(page, platform::Data{'%', 'P', 'D', 'F'});
  auto jobs = service.jobs();
  ASSERT_EQ(jobs.size(), 1u);
  const auto& job = jobs[0];
  // Both a view and data were passed. The data wins, and the job must not carry the view as well.
  EXPECT_EQ(job.printingItem, (platform::Data{'%', 'P', 'D', 'F'}));
  EXPECT_EQ(job.renderedView, nullptr);
  EXPECT_EQ(job.presentation, platform::PrintPresentation::Popover);
  EXPECT_EQ(job.popoverParentView, parent);
  // The popover hangs on the rectangle and parent view that the caller passed in, here 44 by 44 at
  // 10, 20.
  EXPECT_EQ(job.popoverRect.origin, (platform::Point{10, 20}));
  EXPECT_EQ(job.popoverRect.size, (platform::Size{44, 44}));
}

// Covers two separate reasons for no job: first neither a view nor data while printing is
// available, then a printable view while it is not.
TEST_F(PrintingTest, NothingWithoutContentOrWithoutPrintingSupport) {
  print(nullptr, std::nullopt);
  service.setPrintingAvailable(false);
  print(page, std::nullopt);
  EXPECT_TRUE(service.jobs().empty());
}
