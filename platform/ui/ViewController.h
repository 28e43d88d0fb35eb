#pragma once
// A view controller: its view, loaded on first access (loadView, then viewDidLoad) and
// released on a memory warning while off screen (viewDidUnload); the appearance calls; a
// navigation item; modal presentation (full screen or form sheet, with a transition style) and
// dismissal with completions; and rotation among its supported orientations.
//
// A presented controller's view is placed in a container view: the presenting window's bounds
// for full screen, a 540 x 620 sheet centred in it for a form sheet. A form sheet is modal: the
// rest of the window is dimmed under it and takes no touch until the sheet ends, and a new size
// of the window keeps the sheet where it was relative to the middle. Completions of animated
// presentations and dismissals run after kTransitionDuration on the main run loop's clock;
// the others run at once.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Device.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace platform {

class NavigationController;

enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet };
enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };

class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  static constexpr double kTransitionDuration = 0.3;
  static constexpr Size kFormSheetSize{540, 620};

  // `nibName` names the interface file the controller stands for; controllers build their
  // views in code, and the name only tells layouts apart.
  explicit ViewController(std::string nibName = {});
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  const std::string& nibName() const { return nibName_; }
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::shared_ptr<View> view) { view_ = std::move(view); }

  const std::string& title() const { return navigationItem_->title(); }
  void setTitle(const std::string& title) { navigationItem_->setTitle(title); }
  NavigationItem& navigationItem() { return *navigationItem_; }
  const std::shared_ptr<NavigationItem>& navigationItemPointer() const { return navigationItem_; }
  // The navigation controller whose stack holds this controller, or nullptr.
  NavigationController* navigationController() const { return navigationController_; }

  // Modal presentation.
  void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion = {});
  // Dismisses the controller this one presents or, when it presents none, this one.
  void dismissViewController(bool animated, std::function<void()> completion = {});
  ViewController* presentedViewController() const { return presented_.get(); }
  ViewController* presentingViewController() const { return presenting_; }
  // The controller whose presentation `view` holds (a window's subview), or nullptr.
  static ViewController* presentedIn(const View& view);
  // Whether this controller is presented as a form sheet over the dimmed window.
  bool isPresentedAsSheet() const { return dimming_ != nullptr; }
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
  Size contentSizeForViewInPopover() const { return popoverSize_; }
  void setContentSizeForViewInPopover(Size size) { popoverSize_ = size; }

  // Rotation. By default the tablet allows every orientation, the phone all but upside down.
  virtual InterfaceOrientationMask supportedInterfaceOrientations() const;
  InterfaceOrientation interfaceOrientation() const { return orientation_; }
  // Turns to `orientation` when supported (will-rotate, then did-rotate), with the controllers
  // it shows; answers whether it turned.
  bool rotateToInterfaceOrientation(InterfaceOrientation orientation, double duration = kTransitionDuration);

  // The screen's bounds changed (the desktop window was resized): turns to `orientation`, or
  // runs the rotation calls for the orientation it has, so that the screens lay out again.
  void layOutForScreenBounds(InterfaceOrientation orientation);

  // Releases the view when it is loaded but not in a window (then viewDidUnload).
  virtual void didReceiveMemoryWarning();

  // Appearance: will-appear / will-disappear now, did-appear / did-disappear at the end.
  void beginAppearanceTransition(bool appearing);
  void endAppearanceTransition();

 protected:
  // Makes the view; the default is a plain view the size of the main screen.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewDidUnload() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void willRotateToInterfaceOrientationDuration(InterfaceOrientation, double) {}
  virtual void didRotateFromInterfaceOrientation(InterfaceOrientation) {}
  // The controllers whose appearance and rotation follow this one's (a navigation stack's top).
  virtual std::vector<ViewController*> shownChildren() const { return {}; }

 private:
  friend class NavigationController;
  static void finish(bool animated, std::function<void()> completion);
  // The rotation calls, for the controllers it shows too; `relayout` runs them even where the
  // orientation stays.
  void turn(InterfaceOrientation orientation, double duration, bool relayout);
  void dismissPresented(bool animated, std::function<void()> completion);
  // Whether this controller, presented, shows as a form sheet: on the tablet, unless full screen.
  // On the phone every presentation covers the whole screen.
  bool showsAsSheet() const;
  // A form sheet's place in the middle of `area`.
  static Rect formSheetFrame(Rect area);

  std::string nibName_;
  std::shared_ptr<View> view_;
  std::shared_ptr<NavigationItem> navigationItem_;
  NavigationController* navigationController_ = nullptr;
  std::shared_ptr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
  std::shared_ptr<View> container_;  // holds this controller's view while it is presented
  std::shared_ptr<View> dimming_;    // under a form sheet: the window dimmed and inert
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  Size popoverSize_{320, 1100};
  InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
  bool appearing_ = false;  // direction of the transition in progress
};

}  // namespace platform
