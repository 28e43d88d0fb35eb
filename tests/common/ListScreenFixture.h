#pragma once
// A phone or tablet with a window whose root screen hosts a list screen, as the file manager
// does; helpers that read the toolbar and navigation bar as text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ListController.h"
#include "platform/foundation/Text.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"
#include "tests/common/ListTestProviders.h"

namespace tandor::testing {

class ListScreenFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    if (auto* responder = platform::View::firstResponder()) responder->resignFirstResponder();
    platform::Application::shared().setKeyWindow(nullptr);
    platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
  }

  // A window on a phone or tablet, its root screen, and a list screen over `root` inside it.
  std::shared_ptr<ListController> showList(bool pad, std::shared_ptr<IListProvider> root,
                                           std::vector<std::shared_ptr<Action>> actions = {}) {
    platform::Device::setIdiom(pad ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone);
    window = std::make_shared<platform::Window>();
    rootScreen = std::make_shared<platform::ViewController>();
    window->setRootViewController(rootScreen);
    window->makeKeyAndVisible();
    screen = std::make_shared<ListController>(pad ? "ListController" : "ListControlleriPhone", std::move(root), "Root",
                                              std::move(actions));
    screen->setDelegate(&owner);
    screen->view()->setFrame(rootScreen->view()->bounds());
    screen->beginAppearanceTransition(true);
    rootScreen->view()->addSubview(screen->view());
    screen->endAppearanceTransition();
    return screen;
  }

  static std::string describe(const platform::BarButtonItem& item) {
    std::string name;
    switch (item.systemItem()) {
      case platform::BarButtonSystemItem::Done: name = "[Done]"; break;
      case platform::BarButtonSystemItem::Cancel: name = "[Cancel]"; break;
      case platform::BarButtonSystemItem::FlexibleSpace: return "~";
      default: name = item.title();
    }
    return item.isEnabled() ? name : name + "!";
  }

  // The toolbar as "Title|~|Other!": "~" a flexible space, "!" a disabled button; fixed spaces
  // are left out.
  std::string toolbarText() const {
    std::vector<std::string> parts;
    for (const auto& item : screen->toolbar()->items()) {
      if (item->systemItem() != platform::BarButtonSystemItem::FixedSpace) parts.push_back(describe(*item));
    }
    return platform::text::join(parts, "|");
  }

  std::string rightButtonText() const {
    auto item = screen->listNav()->topViewController()->navigationItem().rightBarButtonItem();
    return item ? describe(*item) : "";
  }

  // The toolbar or navigation-bar button with that title ("[Done]" for the system Done).
  std::shared_ptr<platform::BarButtonItem> button(const std::string& text) const {
    for (const auto& item : screen->toolbar()->items()) {
      if (describe(*item) == text || item->title() == text) return item;
    }
    auto right = screen->listNav()->topViewController()->navigationItem().rightBarButtonItem();
    if (right && (describe(*right) == text || right->title() == text)) return right;
    ADD_FAILURE() << "no button " << text << " in " << toolbarText();
    return nullptr;
  }

  void tapRow(int row) { screen->currentListTable()->userSelectRowAtIndexPath(platform::IndexPath::forRow(row)); }

  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::ViewController> rootScreen;
  std::shared_ptr<ListController> screen;
  RecordingOwner owner;
};

}  // namespace tandor::testing
