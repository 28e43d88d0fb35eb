/*
 * Loads a controller's view on first use, runs its appearance calls, and takes modal presentation
 * and rotation through the controllers it shows. A presentation links two controllers: the
 * presenter owns the other through presented_, the other points back with a raw presenting_ and
 * holds its own container and dimming views. Appearance calls come in pairs around a change to the
 * view tree, begin before it and end after it, with appearing_ carrying the direction between
 * them. Rotation runs through turn, which goes down to the shown children and then to the
 * presented controller.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/NavigationController.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Look.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {
// The window's subview that holds a presented controller's view.
class PresentationView : public View {
 public:
  PresentationView(Rect frame, ViewController* controller) : View(frame), controller_(controller) {}
  ViewController* controller() const { return controller_; }

 private:
  // A raw pointer, because the controller owns this view through container_ and a shared pointer
  // back would keep both alive in a cycle.
  ViewController* controller_;
};

// The whole window under a form sheet, dimmed: touches end on it and reach nothing below.
std::shared_ptr<View> makeDimming(Rect bounds) {
  auto dimming = std::make_shared<View>(bounds);
  dimming->setBackgroundColor(look::kDim);
  dimming->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  return dimming;
}
}  // namespace

// The cast gives null for a view that is not a PresentationView, so it can be asked of a dimming
// view or a root view too.
ViewController* ViewController::presentedIn(const View& view) {
  auto* presentation = dynamic_cast<const PresentationView*>(&view);
  return presentation ? presentation->controller() : nullptr;
}

ViewController::ViewController(std::string nibName)
    : nibName_(std::move(nibName)), navigationItem_(std::make_shared<NavigationItem>()) {}

ViewController::~ViewController() {
  // Someone else may still hold the presented controller, so its raw back pointer is cleared
  // before this object goes.
  if (presented_) presented_->presenting_ = nullptr;
}

std::shared_ptr<View> ViewController::view() {
  // view_ is set before viewDidLoad runs, so an override of viewDidLoad may call view() without
  // loading twice. An override of loadView must not: view_ is still null there and the load would
  // start again.
  if (!view_) {
    loadView();
    // An override of loadView may leave view_ empty; callers still get a view.
    if (!view_) view_ = std::make_shared<View>(Screen::main().bounds());
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() { view_ = std::make_shared<View>(Screen::main().bounds()); }

void ViewController::beginAppearanceTransition(bool appearing) {
  appearing_ = appearing;
  if (appearing) {
    view();  // loaded before it appears
    viewWillAppear(false);
  } else {
    viewWillDisappear(false);
  }
  for (auto* child : shownChildren()) child->beginAppearanceTransition(appearing);
}

void ViewController::endAppearanceTransition() {
  if (appearing_) {
    viewDidAppear(false);
  } else {
    viewDidDisappear(false);
  }
  // shownChildren is asked again here, so a child gets both halves of the transition if it is in
  // the list at begin and at end.
  for (auto* child : shownChildren()) child->endAppearanceTransition();
}

// An empty completion is dropped first, since calling an empty std::function throws. Without
// animation the completion runs before the caller's call returns.
void ViewController::finish(bool animated, std::function<void()> completion) {
  if (!completion) return;
  if (animated) {
    RunLoop::main().performAfterDelay(kTransitionDuration, std::move(completion));
  } else {
    completion();
  }
}

// PageSheet counts as well as FormSheet, so on the tablet both get the form sheet's frame.
bool ViewController::showsAsSheet() const {
  return presentationStyle_ != ModalPresentationStyle::FullScreen && Device::isPad();
}

// In an area of 768 x 1024 at the origin the middle is (384, 512), so the sheet starts at (384 -
// 270, 512 - 310) = (114, 202). An area smaller than the sheet gives a negative offset.
Rect ViewController::formSheetFrame(Rect area) {
  return Rect(area.midX() - kFormSheetSize.width / 2, area.midY() - kFormSheetSize.height / 2, kFormSheetSize.width,
              kFormSheetSize.height);
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           std::function<void()> completion) {
  if (!controller || controller.get() == this) return;
  if (presented_ || controller->presenting_) {
    logWarning("view controller: refused a presentation while another one is shown");
    return;
  }
  // Reads view_ directly, as view() would load the presenter's view just to find its window. With
  // no window the screen's bounds give the size and the container joins no window.
  Window* window = isViewLoaded() ? view_->window() : nullptr;
  Rect area = window ? window->bounds() : Screen::main().bounds();
  bool sheet = controller->showsAsSheet();
  Rect frame = sheet ? formSheetFrame(area) : area;

  // Both links are set before controller->view(), so a viewDidLoad run by it already sees its
  // presenting controller.
  presented_ = controller;
  controller->presenting_ = this;
  controller->container_ = std::make_shared<PresentationView>(frame, controller.get());
  auto content = controller->view();
  // The container carries the offset in the window, so the content starts at the container's
  // origin.
  content->setFrame(Rect(Point{}, frame.size));
  // The content follows its container, which a presenter may size to its own panel.
  content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  if (sheet) {
    // Equal flexible margins keep the sheet's place relative to the window's middle.
    controller->container_->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin |
                                                AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin);
    if (window) controller->dimming_ = makeDimming(window->bounds());
  }

  // A sheet leaves the presenter in sight, so the presenter gets disappearance calls for a
  // full-screen presentation alone.
  if (!sheet && isViewLoaded()) beginAppearanceTransition(false);
  controller->beginAppearanceTransition(true);
  controller->container_->addSubview(content);
  // The last subview is on top, so the dimming goes in before the container. dimming_ is set above
  // just when there is a window, which is why window needs no test here.
  if (controller->dimming_) window->addSubview(controller->dimming_);
  if (window) window->addSubview(controller->container_);
  controller->endAppearanceTransition();
  if (!sheet && isViewLoaded()) endAppearanceTransition();
  finish(animated, std::move(completion));
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  if (presented_) {
    dismissPresented(animated, std::move(completion));
  } else if (presenting_) {
    presenting_->dismissPresented(animated, std::move(completion));
  } else if (navigationController_) {
    // A screen inside a presented navigation controller dismisses the whole stack.
    navigationController_->dismissViewController(animated, std::move(completion));
  } else {
    finish(animated, std::move(completion));
  }
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion) {
  // This copy keeps the controller alive through presented_.reset() and until the function
  // returns, so a completion run at once still finds it alive.
  auto controller = presented_;
  if (!controller) return;
  // Whatever the presented controller presents goes first.
  if (controller->presented_) controller->dismissPresented(false, {});
  // Worked out again from the current style, so the style must stay as it was at presentation for
  // the presenter's appearance calls to pair up.
  bool sheet = controller->showsAsSheet();
  if (!sheet && isViewLoaded()) beginAppearanceTransition(true);
  controller->beginAppearanceTransition(false);
  if (controller->container_) controller->container_->removeFromSuperview();
  if (controller->dimming_) controller->dimming_->removeFromSuperview();
  // Taken out of the container as well, so the view keeps no superview from this presentation if
  // the controller is shown again.
  if (controller->isViewLoaded()) controller->view_->removeFromSuperview();
  controller->container_.reset();
  controller->dimming_.reset();
  controller->endAppearanceTransition();
  controller->presenting_ = nullptr;
  presented_.reset();
  if (!sheet && isViewLoaded()) endAppearanceTransition();
  finish(animated, std::move(completion));
}

InterfaceOrientationMask ViewController::supportedInterfaceOrientations() const {
  if (Device::isPad()) return kInterfaceOrientationMaskAll;
  return kInterfaceOrientationMaskAll & ~orientationBit(InterfaceOrientation::PortraitUpsideDown);
}

// Also answers true when the controller already has this orientation, and then makes no rotation
// calls.
bool ViewController::rotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) {
  if (!(supportedInterfaceOrientations() & orientationBit(orientation))) return false;
  if (orientation == orientation_) return true;
  turn(orientation, duration, false);
  return true;
}

void ViewController::layOutForScreenBounds(InterfaceOrientation orientation) {
  if (supportedInterfaceOrientations() & orientationBit(orientation)) {
    turn(orientation, 0, true);
  } else {
    turn(orientation_, 0, true);
  }
}

// The will-rotate call still sees the old orientation_ and did-rotate sees the new one, with the
// old passed to it. The controllers shown turn between the two calls.
void ViewController::turn(InterfaceOrientation orientation, double duration, bool relayout) {
  InterfaceOrientation from = orientation_;
  willRotateToInterfaceOrientationDuration(orientation, duration);
  orientation_ = orientation;
  auto follow = [&](ViewController& other) {
    if (relayout) {
      // Calls turn directly because rotateToInterfaceOrientation returns early when the
      // orientation stays the same. A controller that does not support the new orientation relays
      // out in its own.
      other.turn(
          other.supportedInterfaceOrientations() & orientationBit(orientation) ? orientation : other.orientation_,
          duration, true);
    } else {
      other.rotateToInterfaceOrientation(orientation, duration);
    }
  };
  for (auto* child : shownChildren()) follow(*child);
  if (presented_) {
    // A full-screen presentation covers the screen's new bounds; a form sheet's margins have
    // followed the window's size.
    auto& container = presented_->container_;
    if (relayout && container && container->superview() && !presented_->showsAsSheet()) {
      container->setFrame(container->superview()->bounds());
      if (presented_->isViewLoaded()) presented_->view_->setFrame(container->bounds());
    }
    follow(*presented_);
  }
  didRotateFromInterfaceOrientation(from);
}

void ViewController::didReceiveMemoryWarning() {
  if (!view_ || view_->window()) return;
  // An off-screen superview could still hold the view, so it is detached before the pointer is
  // dropped. The next view() loads a new one.
  view_->removeFromSuperview();
  view_.reset();
  viewDidUnload();
}

}  // namespace platform
