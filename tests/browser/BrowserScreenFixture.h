#pragma once
// What the browser screen's tests share: one home folder and one web engine for the whole
// program (the home's documents, defaults, cookies and records are emptied before each test),
// a loopback site with a home page and coloured pages, the phone in portrait unless a test
// turns it, and the browser screen shown from a plain view controller in a window.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "browser/BrowserChrome.h"
#include "browser/BrowserViewController.h"
#include "browser/HelpDialogController.h"
#include "browser/ProfileConnections.h"
#include "browser/address/AddressBarController.h"
#include "browser/bookmarks/BookmarkProvider.h"
#include "browser/cache/Vortimer.h"
#include "browser/commands/BrowserCommandController.h"
#include "browser/control/BrowserControllers.h"
#include "browser/layout/ScreenGeometry.h"
#include "browser/lists/SimpleTableViewController.h"
#include "browser/pagemenu/PageMenuController.h"
#include "browser/pagetools/FindInPageController.h"
#include "browser/session/RemoteSessionHandover.h"
#include "browser/settings/BrowserSettingsController.h"
#include "browser/settings/SettingsNotifications.h"
#include "browser/settings/TimezoneViewController.h"
#include "browser/settings/UserAgentViewController.h"
#include "browser/sharing/FacebookAppController.h"
#include "browser/tabs/TabFolderView.h"
#include "browser/tabs/UIWebViewBrowser.h"
#include "common/ListController.h"
#include "common/ServiceHost.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/CookieStore.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"
#include "shell/Nelvora.h"
#include "tests/peers/ProductWebService.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace browsertests {

inline testsupport::TempHome& programHome() {
  static testsupport::TempHome home;
  return home;
}

// "/home", "/red", "/blue" and "/p/<name>" (a page titled <name>); 404 otherwise.
inline testsupport::TestHttpServer& site() {
  static testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    auto page = [](const std::string& title, const std::string& style = {}) {
      return testsupport::TestHttpResponse{200,
                                           {{"Content-Type", "text/html; charset=utf-8"}},
                                           "<html><head><title>" + title + "</title></head><body style=\"margin:0;" +
                                               style + "\">" + title + "</body></html>"};
    };
    const std::string& path = request.target;
    if (path == "/home") return page("Home");
    if (path == "/red") return page("Red", "background:#ff0000;height:2000px");
    if (path == "/blue") return page("Blue", "background:#0000ff;height:2000px");
    if (path.starts_with("/p/")) return page(path.substr(3));
    return testsupport::TestHttpResponse{404, {{"Content-Type", "text/html"}}, "missing"};
  });
  return server;
}

// The product's web service that the browser screen asks for its configuration profile; it
// answers "{}" unless a test says otherwise.
inline peers::ProductWebService& webService() {
  static peers::ProductWebService service;
  return service;
}

inline int requestsFor(const std::string& path) {
  int count = 0;
  for (const auto& request : site().requests()) count += request.target == path;
  return count;
}

class BrowserScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    programHome();
    platform::RunLoop::main();
    platform::Screen::main().setScale(1);
    platform::Screen::main().setSize({0, 0});
    platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
    platform::Device::setOrientation(platform::DeviceOrientation::Portrait);
    platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::Portrait);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(platform::AppFolders::documents(), ec)) {
      std::filesystem::remove_all(entry.path(), ec);
    }
    // An earlier test's activation queued a use count, which saves the defaults as that test
    // left them: counted first, it cannot save them over this test's emptied ones.
    tandor::Nelvora::sharedInstance().waitUntilReportsCounted();
    std::filesystem::remove(platform::AppFolders::preferences() / "defaults.plist", ec);
    platform::UserDefaults::standard().reload();
    platform::CookieStore::shared().deleteAllCookies();
    platform::Analytics::shared().clear();
    platform::AlertView::clearShownAlerts();
    // No field of an earlier test keeps the keyboard up over this one's screen.
    if (platform::View* responder = platform::View::firstResponder()) responder->resignFirstResponder();
    platform::Keyboard::shared().hide();
    // The engine opens pages as many times slower as the sanitizer slows the program's side.
    platform::WebEngine::shared().setOpeningPatience(platform::WebEngine::kOpeningPatience * testsupport::kSlowdown);
    defaults().setString("QuilmHomePage", home());
    webService().setProfileReply("{}");
    tandor::setServiceHost(webService().hostAndPort());
    // Not a first run of the settings, unless a test says so.
    defaults().setInteger("QuilmFlashEngineV2", 3);
  }

  void TearDown() override {
    root.reset();
    window.reset();
    browser.reset();
    states.clear();
    platform::RunLoop::main().poll();
  }

  static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
  static std::string home() { return site().url("/home"); }
  static std::string page(const std::string& name) { return site().url("/p/" + name); }

  // A browser screen over a model and collaborators of its own, as the application makes them.
  std::shared_ptr<tandor::BrowserViewController> makeScreen() {
    return std::make_shared<tandor::BrowserViewController>(states.emplace_back().controllers);
  }

  // The model and the collaborators behind the screen made last.
  tandor::BrowserModel& model() { return states.back().model; }
  tandor::BrowserControllers& controllers() { return states.back().controllers; }

  // Makes the browser screen and shows it in a window; its set-up runs.
  tandor::BrowserViewController& open() {
    browser = makeScreen();
    window = std::make_shared<platform::Window>();
    root = std::make_shared<platform::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(browser->view());
    return *browser;
  }

  static std::string evaluate(tandor::BrowserObject& tab, const std::string& script) {
    return tab.content() ? tab.content()->stringByEvaluatingJavaScriptFromString(script) : std::string();
  }

  // Waits until the tab's page has the title.
  bool waitForTitle(tandor::BrowserObject& tab, const std::string& title) {
    return runUntil([&] { return evaluate(tab, "document.readyState === 'complete' ? document.title : ''") == title; });
  }

  // The browser's state behind a screen: its model and its collaborators.
  struct BrowserState {
    tandor::BrowserModel model;
    tandor::BrowserControllers controllers{model};
  };
  // The screens' states, each kept until the test ends (a list: a state never moves).
  std::list<BrowserState> states;
  std::shared_ptr<tandor::BrowserViewController> browser;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::ViewController> root;
};

// Writes a tabs file of tabs on `addresses`, the one at `shown` marked shown.
inline void writeTabsFile(const std::vector<std::string>& addresses, std::size_t shown) {
  platform::Array tabs;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    tandor::BrowserObject tab(addresses[i], "saved " + std::to_string(i));
    tab.setIsActiveView(i == shown);
    tabs.push_back(platform::KeyedArchiver::archive(tab));
  }
  platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(platform::Dictionary{{"webviews", tabs}}),
                                                   platform::AppFolders::documents() / "webviews.plist");
}

}  // namespace browsertests
