#pragma once
// A navigation controller: a stack of view controllers under a navigation bar. Its view holds
// the bar (44 points at the top, unless hidden) and the top controller's view below it. Push
// and pop run the appearance calls and tell the delegate which controller will be and was
// shown (at once: transitions are not animated here).
#include <memory>
#include <vector>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace platform {

class NavigationController;

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void navigationControllerWillShowViewControllerAnimated(NavigationController&, ViewController&, bool) {}
  virtual void navigationControllerDidShowViewControllerAnimated(NavigationController&, ViewController&, bool) {}
};

class NavigationController : public ViewController {
 public:
  explicit NavigationController(std::shared_ptr<ViewController> root);
  ~NavigationController() override;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }

  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // The root stays: popping it answers nullptr.
  std::shared_ptr<ViewController> popViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);

  NavigationBar* navigationBar();
  void setNavigationBarHidden(bool hidden, bool animated = false);
  NavigationControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(NavigationControllerDelegate* delegate) { delegate_ = delegate; }

 protected:
  void loadView() override;
  void viewDidAppear(bool animated) override;
  std::vector<ViewController*> shownChildren() const override;

 private:
  class ContainerView;
  // Replaces the shown controller by the new top, with the appearance and delegate calls.
  void show(ViewController* from, bool animated);
  void layout();
  void syncBar();

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
  NavigationControllerDelegate* delegate_ = nullptr;
};

}  // namespace platform
