// tandor: builds the application (window, delegate and root screen holding the browser, the
// banner strip and the file manager), launches it, hands each command-line address to it as
// another application would, and runs the main run loop until it is asked to quit (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, the end of --for, or the window closed); then it resigns, enters the
// background and terminates before it saves and ends.
#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/HomeInstance.h"
#include "app/Options.h"
#include "app/ProcessAge.h"
#include "app/ProcessEnd.h"
#include "app/QuitSignals.h"
#include "app/Screenshot.h"
#include "app/TabSessionSwitch.h"
#include "app/root/tandorAppDelegate.h"
#include "browser/control/BrowserControllers.h"
#include "common/ServiceHost.h"
#include "platform/audio/AudioSinks.h"
#include "platform/cloud/BoxClient.h"
#include "platform/cloud/DropboxSession.h"
#include "platform/cloud/GoogleDocsClient.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/foundation/UncaughtErrors.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/CookieStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/EventInterceptWindow.h"
#include "platform/ui/ScreenWindow.h"
#include "platform/web/WebEngine.h"
#include "session/framebuffer/VNCView.h"
#include "shell/ProductSchemes.h"

int main(int argc, char** argv) {
  platform::reportUncaughtErrors();
  // A quit signal is answered from the first moment, also during the start-up below: it is noted
  // at once, and the program quits as soon as it can, saving what it keeps.
  auto& loop = platform::RunLoop::main();
  tandor::QuitSignals quitSignals(loop);
  auto result = tandor::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!result.options) {
    std::cerr << "tandor: " << result.error << "\n" << tandor::usageText();
    return tandor::kExitUsage;
  }
  const auto& options = *result.options;
  if (options.help) {
    std::cout << tandor::usageText();
    return 0;
  }

  if (auto problem = tandor::homeFolderProblem(options.home); !problem.empty()) {
    std::cerr << "tandor: " << problem << "\n";
    return tandor::kExitUsage;
  }
  // Before anything is written: a second program on this home hands its addresses over and ends.
  std::string lockError;
  auto homeInstance = tandor::HomeInstance::claim(options.home, lockError);
  if (!homeInstance) {
    std::string handOverError;
    if (lockError.empty() && tandor::handOverToRunningProgram(options.home, options.urls, handOverError)) {
      std::cerr << "tandor: the home folder is in use by another tandor: addresses handed over to it\n";
      return tandor::kExitOK;
    }
    // The program on the home may have begun to quit meanwhile and refused them: once it has
    // gone, the home is this program's.
    if (lockError.empty()) homeInstance = tandor::HomeInstance::claim(options.home, lockError);
    if (!homeInstance) {
      std::cerr << "tandor: " << (lockError.empty() ? handOverError : lockError) << "\n";
      return tandor::kExitUsage;
    }
  }
  // A second program started while this one starts up hands its addresses over at once; they
  // wait, with this program's own, until the application has launched.
  std::vector<std::string> handedOverEarly;
  std::function<void(const std::string&)> openFromOutside = [&](const std::string& url) {
    handedOverEarly.push_back(url);
  };
  std::string listenError;
  if (!homeInstance->listen(
          loop.context(), [&](const std::string& url) { openFromOutside(url); }, listenError)) {
    platform::logWarning(listenError);
  }
  std::string audioError;
  auto audioSink = platform::openAudioSink(options.audio, audioError);
  if (!audioSink) {
    std::cerr << "tandor: " << audioError << "\n";
    return tandor::kExitUsage;
  }
  for (auto [path, what] : {std::pair{options.snapshot, "snapshot"}, std::pair{options.screenshot, "screenshot"}}) {
    std::string outputError;
    if (path && !tandor::outputFileTarget(*path, what, outputError)) {
      std::cerr << "tandor: " << outputError << "\n";
      return tandor::kExitUsage;
    }
  }
  platform::AudioSink::setShared(audioSink);
  // Pages are heard where the program's own sound is: on a device, not in a file or nowhere.
  platform::WebEngine::shared().setPagesHeard(audioSink->reachesDevice());

  platform::AppFolders::setHome(options.home);
  platform::Device::setIdiom(options.idiom);
  if (!options.model.empty()) platform::Device::setModel(options.model);
  auto& defaults = platform::UserDefaults::standard();
  defaults.setArgumentDomain(options.argumentDefaults);
  platform::CookieStore::shared();
  tandor::setServiceHost(options.service);
  if (options.boxHost) platform::BoxClient::setHosts({*options.boxHost, *options.boxHost, *options.boxHost});
  if (options.googleHost) platform::GoogleDocsClient::setHosts({*options.googleHost, *options.googleHost});
  if (options.dropboxHost) {
    platform::DropboxSession::setHosts({*options.dropboxHost, *options.dropboxHost, *options.dropboxHost});
  }
  tandor::VNCView::setProfileTimeout(tandor::VNCView::kProfileTimeout * options.slowdown);
  platform::WebEngine::shared().setOpeningPatience(platform::WebEngine::kOpeningPatience * options.slowdown);

  platform::TimerHandle quitTimer;
  // The running time counts from the program's start: loading it and setting up before this
  // line take a good part of a second on a busy machine.
  if (options.runForSeconds) {
    const double left = std::max(0.0, *options.runForSeconds - tandor::secondsSinceProcessStart());
    quitTimer.start(left, false, [&] { loop.stop(); });
  }

  // A quit that came before anything was loaded ends here: there is nothing to save yet.
  if (quitSignals.received()) {
    platform::logInfo("stopped cleanly");
    return options.screenshot ? tandor::kExitScreenshotNotWritten : tandor::kExitOK;
  }
  platform::logInfo("started with home " + options.home.string() + ", service " + options.service);
  // The browser's state and its collaborators outlive its screen: the screen goes with the root
  // screen below.
  tandor::BrowserModel browserModel;
  tandor::BrowserControllers browserControllers(browserModel);
  auto browser = std::make_shared<tandor::BrowserViewController>(browserControllers);
  auto root = std::make_shared<tandor::tandorViewController>(browser, std::make_shared<tandor::AdViewController>(),
                                                             tandor::FileManager::create());
  tandor::TabSessionSwitch sessions(browserControllers, options.snapshot);
  auto window = std::make_shared<platform::EventInterceptWindow>();
  auto delegate = std::make_unique<tandor::tandorAppDelegate>(window, root, sessions);
  auto& application = platform::Application::shared();
  application.setDelegate(delegate.get());
  application.launch();
  // A web address opens in the active tab as one typed into the address bar would; the others
  // are handed over as another application hands them.
  openFromOutside = [&](const std::string& url) {
    platform::logInfo("address opened from outside: " + url);
    if (auto address = tandor::handedOverWebAddress(url)) {
      delegate->openWebAddress(*address);
    } else {
      application.openURLFromApplication(url, {});
    }
  };
  for (const auto& url : options.urls) openFromOutside(url);
  for (const auto& url : std::exchange(handedOverEarly, {})) openFromOutside(url);

  // The window shows the screen at its size in points; closing it quits. A quit that came during
  // the launch opens none: loading the window's libraries and opening it would only hold the quit.
  // It opens behind the main thread, which runs on meanwhile: a quit that comes while it opens is
  // answered at once, and the window, left to the display server, goes as the process ends. One
  // that comes while it draws its first picture skips the rest of that work.
  std::unique_ptr<platform::ScreenWindow> screenWindow;
  std::unique_ptr<platform::ScreenWindow::Opening> windowOpening;
  if (options.window && !quitSignals.received()) {
    windowOpening = platform::ScreenWindow::openBehindMainThread(
        1.0, [&] { return quitSignals.received(); },
        [&](std::unique_ptr<platform::ScreenWindow> opened, const std::string& windowError) {
          if (!opened) {
            std::cerr << "tandor: --window: " << windowError << ", going on without it\n";
            return;
          }
          screenWindow = std::move(opened);
          screenWindow->onClose = [&] { loop.stop(); };
          screenWindow->start();
        });
  }

  if (!quitSignals.received()) loop.run();
  windowOpening.reset();
  // A program started from now on takes the home once this one has gone, instead of handing over.
  homeInstance->refuseHandOvers();

  // The screen is saved while the session still shows its picture.
  bool screenshotWritten = !options.screenshot || tandor::writeScreenshot(*options.screenshot);
  screenWindow.reset();
  // Whatever the cause of the quit, the application goes the way a closed application goes:
  // it resigns, enters the background and terminates, so that the screens save what they keep.
  application.enterBackground();
  application.terminate();
  // The session ends and is torn down here, on the main thread; its threads are joined.
  bool snapshotWritten = sessions.finish();
  application.setDelegate(nullptr);
  delegate.reset();
  // The screens go now, so that what they save as they go (the download list) is saved before
  // the last line.
  window.reset();
  root.reset();
  // Decoders the session stopped finish on threads of their own; none outlives the program.
  platform::FinishingDecoders::waitForAll();

  quitSignals.ignoreFromNow();
  defaults.synchronize();
  // Cookies that a page's script set since its last request are only in the engine so far.
  platform::WebEngine::shared().shutDown();
  platform::CookieStore::shared().flush();
  if (auto unsaved = platform::filesNotSaved(); !unsaved.empty()) {
    std::string names;
    for (const auto& file : unsaved) names += (names.empty() ? "" : ", ") + file.string();
    platform::logError("stopped, but could not save " + names);
    return tandor::processEndStatus(tandor::kExitStateNotSaved);
  }
  platform::logInfo("stopped cleanly");
  if (!snapshotWritten) return tandor::processEndStatus(tandor::kExitSnapshotNotWritten);
  return tandor::processEndStatus(screenshotWritten ? tandor::kExitOK : tandor::kExitScreenshotNotWritten);
}
