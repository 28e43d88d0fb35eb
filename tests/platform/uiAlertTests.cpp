// Alerts and action sheets: button order, recording, and answers by index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"

namespace platform {
namespace {

// Runs alerts and action sheets without a user: a test builds one, shows it and calls answer()
// with a button index where a tap would be. Answers stands as the delegate of both kinds and
// writes each call into one log, so comparing the log checks the order of the calls as well as
// their indexes. Shown alerts and sheets go into static records that outlive a test, so the tests
// that read those records clear them first.
class Answers : public AlertViewDelegate, public ActionSheetDelegate {
 public:
  void alertViewClickedButtonAtIndex(AlertView& a, int i) override {
    log.push_back(a.title() + " clicked " + std::to_string(i));
  }
  void alertViewDidDismissWithButtonIndex(AlertView& a, int i) override {
    log.push_back(a.title() + " dismissed " + std::to_string(i));
  }
  void actionSheetClickedButtonAtIndex(ActionSheet&, int i) override {
    log.push_back("sheet clicked " + std::to_string(i));
  }
  void actionSheetDidDismissWithButtonIndex(ActionSheet&, int i) override {
    log.push_back("sheet dismissed " + std::to_string(i));
  }
  std::vector<std::string> log;
};

TEST(AlertTest, ShownAlertsAreRecordedAndAnsweredByIndex) {
  AlertView::clearShownAlerts();
  Answers answers;
  auto alert =
      std::make_shared<AlertView>("Save", "Keep it?", &answers, "Cancel", std::vector<std::string>{"Yes", "No"});
  alert->setTag(999999);
  // With a cancel title the alert counts from it: Cancel is 0, Yes is 1 and No is 2.
  EXPECT_EQ(alert->cancelButtonIndex(), 0);
  EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(2), "No");
  // Building an alert does not put it on screen; only show() below does.
  EXPECT_TRUE(AlertView::visibleAlerts().empty());
  alert->show();
  ASSERT_EQ(AlertView::lastShownAlert(), alert);
  AlertView::lastShownAlert()->answer(2);
  alert->answer(1);  // gone already: nothing more
  // No cancel title and no other titles leave this alert without buttons, so the -1 it is answered
  // with names no button. Both delegate calls still come, and carry that -1.
  auto quiet = std::make_shared<AlertView>("Info", "", &answers, std::nullopt);
  quiet->show();
  quiet->answer(-1);
  // Each answer gives a click followed by a dismissal. The second answer to "Save" leaves no
  // trace, because the first one had already dismissed it.
  EXPECT_EQ(answers.log,
            (std::vector<std::string>{"Save clicked 2", "Save dismissed 2", "Info clicked -1", "Info dismissed -1"}));
  // A dismissed alert leaves the visible list but stays in the shown one, so tests can still look
  // at it afterwards.
  EXPECT_EQ(AlertView::shownAlerts().size(), 2u);
  EXPECT_TRUE(AlertView::visibleAlerts().empty());
}

TEST(AlertTest, AStreamOfAlertsKeepsTheVisibleOnesAndOnlyTheLatestDismissed) {
  AlertView::clearShownAlerts();
  // Never answered, so it stays visible while the thousand alerts after it come and go.
  auto stays = std::make_shared<AlertView>("Stays", "", nullptr, "OK");
  stays->show();
  std::shared_ptr<AlertView> last;
  for (int i = 0; i < 1000; ++i) {
    last = std::make_shared<AlertView>("Alert " + std::to_string(i), std::string(1000, 'm'), nullptr, "OK");
    last->show();
    last->answer(0);
  }
  const auto& shown = AlertView::shownAlerts();
  // 1001 alerts were shown by now. The bound is loose on purpose of the check: it requires that
  // old dismissed alerts are dropped, without fixing how many are kept.
  EXPECT_LT(shown.size(), 100u);
  ASSERT_FALSE(shown.empty());
  // Dropping must skip visible alerts and keep the order of showing, so the oldest entry is still
  // the first one shown.
  EXPECT_EQ(shown.front(), stays);
  EXPECT_EQ(shown.back(), last);
  EXPECT_EQ(AlertView::visibleAlerts(), std::vector<std::shared_ptr<AlertView>>{stays});
  AlertView::clearShownAlerts();
}

TEST(AlertTest, TextInputStylesHaveTheirFields) {
  auto alert = std::make_shared<AlertView>("Title", "", nullptr, "Cancel", std::vector<std::string>{"OK"});
  alert->setAlertViewStyle(AlertViewStyle::LoginAndPasswordInput);
  // An assertion that stops the test, since the lines below dereference the fields. Field 0 shows
  // its text and field 1 hides it.
  ASSERT_NE(alert->textFieldAtIndex(1), nullptr);
  EXPECT_FALSE(alert->textFieldAtIndex(0)->isSecureTextEntry());
  EXPECT_TRUE(alert->textFieldAtIndex(1)->isSecureTextEntry());
  alert->setAlertViewStyle(AlertViewStyle::PlainTextInput);
  // Changing the style replaces the set of fields, and an index past the last field gives null.
  EXPECT_EQ(alert->textFieldAtIndex(1), nullptr);
}

TEST(ActionSheetTest, ButtonsComeDestructiveFirstAndCancelLast) {
  ActionSheet::clearShownSheets();
  Answers answers;
  auto sheet =
      std::make_shared<ActionSheet>(std::nullopt, &answers, "Cancel", "Delete", std::vector<std::string>{"Copy"});
  // The order differs from an alert's: Delete is 0, Copy is 1 and Cancel comes last at 2.
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->buttonTitleAtIndex(1), "Copy");
  EXPECT_EQ(sheet->cancelButtonIndex(), 2);
  sheet->setTag(10);
  auto view = std::make_shared<View>(Rect(0, 0, 100, 100));
  sheet->showInView(view.get());
  ASSERT_EQ(ActionSheet::lastShownSheet(), sheet);
  EXPECT_EQ(sheet->shownInView(), view.get());
  sheet->answer(1);
  EXPECT_EQ(answers.log, (std::vector<std::string>{"sheet clicked 1", "sheet dismissed 1"}));
  EXPECT_FALSE(sheet->isVisible());
}

}  // namespace
}  // namespace platform
