/*
 * Keeps a stack of view controllers and shows the last one under a bar. Pushes and pops change the
 * stack and the controllers' back pointers first, then give the outgoing controller to show, which
 * refills the bar, swaps the views between the appearance calls and tells the delegate. While the
 * view is not loaded, show still refills the bar and calls the delegate but touches no view;
 * loadView later puts up whatever is then on top.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/Screen.h"

namespace platform {

// The controller's view: lays out the bar and the top view whenever its size changes, for as
// long as the controller lives.
class NavigationController::ContainerView : public View {
 public:
  ContainerView(Rect frame, std::weak_ptr<ViewController> owner) : View(frame), owner_(std::move(owner)) {}
  void layoutSubviews() override {
    // Locked on each pass because the view may be held longer than its controller; without an
    // owner the pass does nothing.
    if (auto owner = owner_.lock()) static_cast<NavigationController&>(*owner).layout();
  }

 private:
  std::weak_ptr<ViewController> owner_;
};

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
    : bar_(std::make_shared<NavigationBar>(Rect(0, 0, Screen::main().bounds().width(), NavigationBar::kHeight))) {
  if (root) {
    root->navigationController_ = this;
    stack_.push_back(std::move(root));
  }
  // The bar's back button goes up one level; the bar lives no longer than this controller.
  bar_->setOnBack([this] { popViewController(true); });
  syncBar();
}

NavigationController::~NavigationController() {
  // The handler captures this, so it is dropped in case something else still holds the bar.
  bar_->setOnBack(nullptr);
  // Controllers held elsewhere would keep a dangling pointer, and pushViewController refuses one
  // whose pointer is set.
  for (auto& c : stack_) c->navigationController_ = nullptr;
}

NavigationBar* NavigationController::navigationBar() { return bar_.get(); }

void NavigationController::loadView() {
  setView(std::make_shared<ContainerView>(Screen::main().bounds(), weak_from_this()));
  // The platform's screens are opaque: a screen whose own view paints nothing shows white, not
  // what lies behind the navigation controller.
  view()->setBackgroundColor(Color::white());
  view()->addSubview(bar_);
  if (auto* top = topViewController()) view()->addSubview(top->view());
  layout();
}

void NavigationController::layout() {
  if (!isViewLoaded()) return;
  Rect b = view()->bounds();
  double barHeight = barHidden_ ? 0 : NavigationBar::kHeight;
  bar_->setFrame(Rect(0, 0, b.width(), NavigationBar::kHeight));
  bar_->setHidden(barHidden_);
  if (auto* top = topViewController(); top && top->isViewLoaded()) {
    // In a view 480 high the top view starts at 44 and is 436 high; with the bar hidden it gets
    // all 480.
    top->view()->setFrame(Rect(0, barHeight, b.width(), b.height() - barHeight));
  }
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  layout();
}

// Items go in stack order, so the bar's top item is the top controller's and the one below it
// titles the back button.
void NavigationController::syncBar() {
  std::vector<std::shared_ptr<NavigationItem>> items;
  for (auto& c : stack_) items.push_back(c->navigationItemPointer());
  bar_->setItems(std::move(items));
}

std::vector<ViewController*> NavigationController::shownChildren() const {
  if (auto* top = topViewController()) return {top};
  return {};
}

void NavigationController::viewDidAppear(bool animated) {
  if (auto* top = topViewController(); top && delegate_) {
    delegate_->navigationControllerDidShowViewControllerAnimated(*this, *top, animated);
  }
}

void NavigationController::show(ViewController* from, bool animated) {
  ViewController* to = topViewController();
  // The delegate and appearance calls below may pop this controller; the extra reference keeps
  // `to` valid until the end.
  auto keepTo = to ? to->shared_from_this() : nullptr;
  syncBar();
  if (!to) return;
  if (delegate_) delegate_->navigationControllerWillShowViewControllerAnimated(*this, *to, animated);
  if (isViewLoaded()) {
    if (from) from->beginAppearanceTransition(false);
    to->beginAppearanceTransition(true);
    if (from && from->isViewLoaded()) from->view()->removeFromSuperview();
    // Going in below the bar keeps the bar in front of the new view.
    view()->insertSubviewBelowSubview(to->view(), bar_.get());
    layout();
    if (from) from->endAppearanceTransition();
    to->endAppearanceTransition();
  }
  if (delegate_) delegate_->navigationControllerDidShowViewControllerAnimated(*this, *to, animated);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  // A controller already in a navigation controller, this one included, is refused, so none sits
  // in the stack twice.
  if (!controller || controller->navigationController_) return;
  auto from = topViewController() ? topViewController()->shared_from_this() : nullptr;
  controller->navigationController_ = this;
  stack_.push_back(std::move(controller));
  show(from.get(), animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  if (stack_.size() < 2) return nullptr;
  // This reference keeps the controller alive through show once the stack has let go of it.
  auto popped = stack_.back();
  stack_.pop_back();
  popped->navigationController_ = nullptr;
  show(popped.get(), animated);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(bool animated) {
  if (stack_.size() < 2) return {};
  auto from = stack_.back();
  // From a stack of A, B, C this takes B and C, in that order; only C was on screen, so only C
  // goes to show.
  std::vector<std::shared_ptr<ViewController>> popped(stack_.begin() + 1, stack_.end());
  stack_.resize(1);
  for (auto& c : popped) c->navigationController_ = nullptr;
  show(from.get(), animated);
  return popped;
}

}  // namespace platform
