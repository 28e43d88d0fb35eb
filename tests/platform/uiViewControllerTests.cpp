// View controllers: loading, appearance calls around presentation and navigation (its bar's
// back button included), form sheets, memory warnings and rotation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/support/TapAt.h"

namespace platform {
namespace {

// Shared by all controllers and delegates of a test, so that one list shows how their calls
// interleave. Tests compare the whole list: a missing, extra or misplaced call fails. Clearing it
// midway drops the entries of the preparation.
std::vector<std::string> journal;

// Writes "name hook" for each call it receives. The arguments, such as whether a change was
// animated, are not recorded.
class LoggingController : public ViewController {
 public:
  explicit LoggingController(std::string name) : name_(std::move(name)) {}

 protected:
  void viewDidLoad() override { journal.push_back(name_ + " load"); }
  void viewDidUnload() override { journal.push_back(name_ + " unload"); }
  void viewWillAppear(bool) override { journal.push_back(name_ + " willAppear"); }
  void viewDidAppear(bool) override { journal.push_back(name_ + " didAppear"); }
  void viewWillDisappear(bool) override { journal.push_back(name_ + " willDisappear"); }
  void viewDidDisappear(bool) override { journal.push_back(name_ + " didDisappear"); }
  void didRotateFromInterfaceOrientation(InterfaceOrientation) override { journal.push_back(name_ + " rotated"); }

 private:
  std::string name_;
};

// Logs the title, not the name of LoggingController, so a controller needs setTitle to be
// recognisable here. Writing to the same journal shows where the delegate's call falls among the
// appearance calls.
class ShowLog : public NavigationControllerDelegate {
 public:
  void navigationControllerDidShowViewControllerAnimated(NavigationController&, ViewController& c, bool) override {
    journal.push_back("shown " + c.title());
  }
};

class ViewControllerTest : public ::testing::Test {
 protected:
  // The journal outlives a test, so entries of the previous one would otherwise show up in the
  // next comparison.
  void SetUp() override { journal.clear(); }
  // The idiom is global too. Tests that switch to Phone rely on this to give Pad back, even when
  // an ASSERT ends them early.
  void TearDown() override { Device::setIdiom(UserInterfaceIdiom::Pad); }
};

TEST_F(ViewControllerTest, FullScreenPresentationHidesThePresenterAndFormSheetsDoNot) {
  auto window = std::make_shared<Window>();
  auto root = std::make_shared<LoggingController>("root");
  // Loads the root's view and makes it appear at once, which accounts for the first three entries
  // expected below.
  window->setRootViewController(root);
  auto modal = std::make_shared<LoggingController>("modal");
  // Without animation the whole sequence is done when the call returns, so the journal can be read
  // straight away.
  root->presentViewController(modal, false);
  // The presenter's didDisappear comes last, after the modal has fully appeared.
  EXPECT_EQ(journal, (std::vector<std::string>{"root load", "root willAppear", "root didAppear", "modal load",
                                               "root willDisappear", "modal willAppear", "modal didAppear",
                                               "root didDisappear"}));
  EXPECT_EQ(modal->view()->window(), window.get());
  journal.clear();
  modal->dismissViewController(false);
  // Not the mirror image of presenting: the root's willAppear comes before the modal's
  // willDisappear.
  EXPECT_EQ(journal, (std::vector<std::string>{"root willAppear", "modal willDisappear", "modal didDisappear",
                                               "root didAppear"}));
  EXPECT_EQ(modal->view()->superview(), nullptr);

  journal.clear();
  auto sheet = std::make_shared<LoggingController>("sheet");
  // The style must be set before presenting, since it decides whether the presenter is covered.
  sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  root->presentViewController(sheet, false);
  // No root entries: the presenter stays visible around the sheet and gets no appearance calls.
  EXPECT_EQ(journal, (std::vector<std::string>{"sheet load", "sheet willAppear", "sheet didAppear"}));
  // The sheet's view lies in a container, and it is this container that has the form sheet's size
  // and is centred in the window.
  Rect container = sheet->view()->superview()->frame();
  EXPECT_EQ(container.size, ViewController::kFormSheetSize);
  EXPECT_EQ(container.midX(), window->bounds().midX());
}

TEST_F(ViewControllerTest, OnThePhoneAFormSheetCoversTheScreen) {
  Device::setIdiom(UserInterfaceIdiom::Phone);
  auto root = std::make_shared<ViewController>();
  auto sheet = std::make_shared<ViewController>();
  sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  root->presentViewController(sheet, false);
  // On the phone the container is the full 320 x 480 screen instead of the form sheet's size.
  EXPECT_EQ(sheet->view()->superview()->frame(), Rect(0, 0, 320, 480));
}

TEST_F(ViewControllerTest, ASecondPresentationIsRefusedAndDismissingTheMiddleTakesTheTopToo) {
  auto root = std::make_shared<ViewController>();
  auto first = std::make_shared<ViewController>(), second = std::make_shared<ViewController>();
  root->presentViewController(first, false);
  // The root is already presenting `first`, so this request changes nothing.
  root->presentViewController(second, false);
  EXPECT_EQ(root->presentedViewController(), first.get());
  // From `first` it works, which makes the chain root, first, second.
  first->presentViewController(second, false);
  // Dismissing at the root takes down the whole chain, so the links must be cleared at both
  // levels.
  root->dismissViewController(false);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(first->presentedViewController(), nullptr);
  EXPECT_EQ(second->presentingViewController(), nullptr);
}

TEST_F(ViewControllerTest, NavigationRunsAppearanceCallsAndTellsTheDelegate) {
  auto rootLevel = std::make_shared<LoggingController>("A");
  rootLevel->setTitle("A");
  auto nav = std::make_shared<NavigationController>(rootLevel);
  ShowLog log;
  nav->setDelegate(&log);
  // Asking for the view loads it without a window. Whatever that logs is cleared next, so the
  // journal starts with the push.
  nav->view();
  journal.clear();
  auto next = std::make_shared<LoggingController>("B");
  next->setTitle("B");
  nav->pushViewController(next, true);
  // B is loaded only once A has been told that it will disappear, and the delegate hears of B
  // after B's didAppear.
  EXPECT_EQ(journal, (std::vector<std::string>{"A willDisappear", "B load", "B willAppear", "A didDisappear",
                                               "B didAppear", "shown B"}));
  EXPECT_EQ(nav->navigationBar()->topItem()->title(), "B");
  EXPECT_EQ(next->navigationController(), nav.get());
  // The bar takes the top 44 points of the 768 x 1024 screen, which leaves 980 for the content.
  EXPECT_EQ(next->view()->frame(), Rect(0, 44, 768, 1024 - 44));

  journal.clear();
  EXPECT_EQ(nav->popViewController(true), next);
  EXPECT_EQ(journal,
            (std::vector<std::string>{"B willDisappear", "A willAppear", "B didDisappear", "A didAppear", "shown A"}));
  EXPECT_EQ(nav->popViewController(true), nullptr);  // the root stays
  // A popped controller no longer points to its former navigation controller.
  EXPECT_EQ(next->navigationController(), nullptr);
}

TEST_F(ViewControllerTest, TheBarsBackButtonTappedWhereItIsDrawnGoesUpOneLevel) {
  auto window = std::make_shared<Window>();
  auto rootLevel = std::make_shared<LoggingController>("A");
  rootLevel->setTitle("A");
  auto nav = std::make_shared<NavigationController>(rootLevel);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  nav->pushViewController(std::make_shared<LoggingController>("B"), false);
  // Stops the test if the push failed: with a single level, the checks after the tap would pass
  // without any back button.
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  // "‹ A" sits at the bar's left end.
  ASSERT_TRUE(testsupport::tapOn(*nav->navigationBar(), Point{20, NavigationBar::kHeight / 2}));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(nav->topViewController(), rootLevel.get());
}

TEST_F(ViewControllerTest, AMemoryWarningUnloadsOnlyAViewOffScreen) {
  auto window = std::make_shared<Window>();
  auto shown = std::make_shared<LoggingController>("shown");
  window->setRootViewController(shown);
  auto hidden = std::make_shared<LoggingController>("hidden");
  // Loads the view without putting it in a window; otherwise there would be nothing to unload.
  hidden->view();
  journal.clear();
  shown->didReceiveMemoryWarning();
  hidden->didReceiveMemoryWarning();
  // The shown controller got the same warning but leaves no entry, as its view is in the window.
  EXPECT_EQ(journal, std::vector<std::string>{"hidden unload"});
  EXPECT_TRUE(shown->isViewLoaded());
  EXPECT_FALSE(hidden->isViewLoaded());
}

TEST_F(ViewControllerTest, RotationFollowsTheSupportedOrientations) {
  Device::setIdiom(UserInterfaceIdiom::Phone);
  auto c = std::make_shared<LoggingController>("c");
  // Without an override of its own, a controller on the phone refuses upside down and accepts
  // landscape.
  EXPECT_FALSE(c->rotateToInterfaceOrientation(InterfaceOrientation::PortraitUpsideDown));
  EXPECT_TRUE(c->rotateToInterfaceOrientation(InterfaceOrientation::LandscapeLeft));
  EXPECT_EQ(c->interfaceOrientation(), InterfaceOrientation::LandscapeLeft);
  // A single entry: the refused rotation is not reported, and rotating does not load the view.
  EXPECT_EQ(journal, std::vector<std::string>{"c rotated"});
}

}  // namespace
}  // namespace platform
