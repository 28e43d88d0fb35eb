#include <openssl/evp.h>

#include <cstdio>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Base64.h"
#include "platform/ui/Control.h"
#include "tests/platform/web/WebViewFixture.h"
#include "tests/support/ArchiveFixtures.h"

namespace webtests {
namespace {

using platform::PageDialog;

class WebViewDialogTest : public WebViewTest {
 protected:
  // Starts `script` in the page of `on` without waiting for it: the page then opens its dialog.
  static void startInPage(platform::WebView& on, const std::string& script) {
    on.stringByEvaluatingJavaScriptFromString("setTimeout(() => { " + script + " }, 0); ''");
  }
  // Waits for the view's dialog to be shown over it.
  PageDialog* waitForDialog(platform::WebView& on) {
    runUntil([&] { return on.pageDialog() && on.pageDialog()->isShown(); });
    return on.pageDialog() && on.pageDialog()->isShown() ? on.pageDialog() : nullptr;
  }
  PageDialog* waitForDialog() { return waitForDialog(*view); }
  static void press(platform::Control& button) {
    button.sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  }
  bool titleBecomes(const std::string& title) {
    return runUntil([&] { return view->title() == title; });
  }
};

// Each kind of dialog shows the page's text over the page, with the buttons it needs; the page
// gets the answer given by a button or a key (and the prompt's field), and runs on afterwards.
TEST_F(WebViewDialogTest, EachDialogShowsOverItsPageAndThePageGetsItsAnswer) {
  testsupport::TestHttpServer server(sitePaths({{"/", page("Asking")}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  enum class By { OK, Cancel, Return, Escape };
  struct Case {
    const char* name;
    const char* script;  // sets the page's title to what the dialog answered
    const char* message;
    bool hasCancel;
    By by;
    const char* typed;  // into the prompt's field, when not null
    const char* title;
  };
  const Case cases[] = {
      {"alert", "alert('Hello'); document.title = 'after';", "Hello", false, By::OK, nullptr, "after"},
      {"alert, Escape", "alert('Hello'); document.title = 'after esc';", "Hello", false, By::Escape, nullptr,
       "after esc"},
      {"confirm, OK", "document.title = String(confirm('Sure?'));", "Sure?", true, By::OK, nullptr, "true"},
      {"confirm, Return", "document.title = 'r' + String(confirm('Sure?'));", "Sure?", true, By::Return, nullptr,
       "rtrue"},
      {"confirm, Cancel", "document.title = String(confirm('Sure?'));", "Sure?", true, By::Cancel, nullptr, "false"},
      {"confirm, Escape", "document.title = 'e' + String(confirm('Sure?'));", "Sure?", true, By::Escape, nullptr,
       "efalse"},
      {"prompt, OK keeps the offered text", "document.title = String(prompt('Name?', 'Ann'));", "Name?", true, By::OK,
       nullptr, "Ann"},
      {"prompt, typing replaces the offered text", "document.title = String(prompt('Name?', 'Ann'));", "Name?", true,
       By::Return, "Bea", "Bea"},
      {"prompt, Cancel", "document.title = String(prompt('Name?', 'Ann'));", "Name?", true, By::Cancel, "Bea", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startInPage(*view, c.script);
    PageDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    platform::PageDialogView* shown = dialog->view();
    EXPECT_EQ(dialog->request().message, c.message);
    EXPECT_EQ(shown->superview(), view.get());
    EXPECT_EQ(shown->cancelButton() != nullptr, c.hasCancel);
    EXPECT_EQ(shown->stopCheckBox(), nullptr);  // a first dialog offers no stop
    bool prompt = std::string(c.name).starts_with("prompt");
    ASSERT_EQ(shown->textField() != nullptr, prompt);
    if (prompt) {
      EXPECT_EQ(shown->textField()->text(), "Ann");
      // The field has the keys, its text selected: what is typed replaces it.
      EXPECT_TRUE(shown->textField()->isFirstResponder());
      if (c.typed) shown->textField()->insertText(c.typed);
    }
    switch (c.by) {
      case By::OK: press(shown->okButton()); break;
      case By::Cancel: press(*shown->cancelButton()); break;
      case By::Return: prompt ? shown->textField()->insertText("\n") : (void)view->keyDown("Enter", {}); break;
      case By::Escape:
        prompt ? (void)shown->textField()->keyDown("Escape", {}) : (void)view->keyDown("Escape", {});
        break;
    }
    EXPECT_FALSE(dialog->isPending());
    ASSERT_TRUE(titleBecomes(c.title));
    EXPECT_EQ(view->pageDialog(), nullptr);
    EXPECT_TRUE(view->subviews().size() == 1) << "the dialog's views are gone";
    // The next case is no repeat: its dialog comes long after this one.
    ASSERT_TRUE(loadAndWait(server.url("/")));
  }
}

// The dialog covers its own page only: the page under it takes no touch, and the rest of the
// window takes touches as before.
TEST_F(WebViewDialogTest, TheDialogHoldsItsPageAloneAndTheRestOfTheWindowStaysUsable) {
  testsupport::TestHttpServer server(sitePaths({{"/", page("Holding")}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  auto beside = std::make_shared<platform::View>(platform::Rect{500, 0, 100, 100});
  InKeyWindow besideInWindow(beside);
  startInPage(*view, "alert('Hold')");
  PageDialog* dialog = waitForDialog();
  ASSERT_NE(dialog, nullptr);
  for (platform::Point p : {platform::Point{5, 5}, platform::Point{395, 295}}) {
    platform::View* hit = screenWindow().hitTest(p);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->isDescendantOfView(dialog->view())) << "the page takes no input under its dialog";
  }
  EXPECT_EQ(screenWindow().hitTest({550, 50}), beside.get());
  press(dialog->view()->okButton());
}

// From the second dialog soon after the first, the dialog offers to stop the page's dialogs;
// once stopped, each further dialog is answered at once (alert OK, confirm false, prompt null)
// until the next navigation, which shows the page's dialogs again.
TEST_F(WebViewDialogTest, ARepeatingPageCanBeStoppedUntilItsNextNavigation) {
  testsupport::TestHttpServer server(sitePaths({{"/", page("Looping")}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  startInPage(*view,
              "alert('one'); alert('two'); alert('three');"
              "document.title = [String(confirm('c')), String(prompt('p', 'd'))].join();");
  PageDialog* first = waitForDialog();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->view()->stopCheckBox(), nullptr);
  press(first->view()->okButton());
  PageDialog* second = nullptr;
  ASSERT_TRUE(runUntil([&] { return (second = waitForDialog()) && second->request().message == "two"; }));
  platform::Button* stop = second->view()->stopCheckBox();
  ASSERT_NE(stop, nullptr);
  press(*stop);
  EXPECT_TRUE(stop->isSelected());
  press(second->view()->okButton());
  ASSERT_TRUE(titleBecomes("false,null"));
  EXPECT_EQ(view->pageDialog(), nullptr);

  ASSERT_TRUE(loadAndWait(server.url("/")));
  startInPage(*view, "document.title = String(confirm('again'));");
  PageDialog* again = waitForDialog();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->request().message, "again");
  press(again->view()->okButton());
  ASSERT_TRUE(titleBecomes("true"));
}

// An address handed over while the page waits for its dialog answers the dialog Cancel first;
// the address loads, and so do the loads after it.
TEST_F(WebViewDialogTest, ALoadWhileADialogWaitsAnswersItAndLoads) {
  testsupport::TestHttpServer server(
      sitePaths({{"/", page("Waiting")}, {"/next", page("Next")}, {"/last", page("Last")}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  startInPage(*view, "if (!confirm('Stay?')) document.title = 'told no';");
  PageDialog* dialog = waitForDialog();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(loadAndWait(server.url("/next")));
  EXPECT_FALSE(dialog->isPending());
  EXPECT_EQ(view->title(), "Next");
  ASSERT_TRUE(loadAndWait(server.url("/last")));
  EXPECT_EQ(view->title(), "Last");
}

// A page whose script goes on to the next page, by itself or once its dialog is answered, while
// its load runs or after it ended: the next page's picture is shown, and follows that page.
TEST_F(WebViewDialogTest, APageThatGoesOnByScriptShowsTheNextPagesPicture) {
  constexpr std::uint32_t kBlue = 0x0000FFFFu;
  constexpr std::uint32_t kYellow = 0xFFFF00FFu;
  auto filled = [](const std::string& colour, const std::string& script) {
    return html("<body style='margin:0;height:300px;background:" + colour + "'><script>" + script + "</script></body>");
  };
  auto centre = [&] {
    const platform::RGBAImage& picture = view->pagePicture();
    return picture.isEmpty() ? 0u : picture.pixel(200, 150);
  };
  struct Case {
    const char* name;
    const char* script;  // of the first page, which goes on to "/next"
    bool asks;           // the script opens a dialog first, answered by Return
  };
  const Case cases[] = {
      {"at once, while its load runs", "location = '/next';", false},
      {"after an alert, while its load runs", "alert('hello'); location = '/next';", true},
      {"after a confirm, once its load has ended",
       "onload = () => setTimeout(() => { confirm('Go on?'); location = '/next'; });", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TestHttpServer server(sitePaths({{"/", filled("#f00", c.script)}, {"/next", filled("#00f", "")}}));
    load(server.url("/"));
    if (c.asks) {
      ASSERT_NE(waitForDialog(), nullptr);
      (void)view->keyDown("Enter", {});
    }
    ASSERT_TRUE(runUntil([&] { return centre() == kBlue; }));
    eval("setTimeout(() => document.body.style.background = '#ff0', 50); ''");
    ASSERT_TRUE(runUntil([&] { return centre() == kYellow; }));
  }
}

// A tab that is not shown keeps its dialog until it is shown; the page waits meanwhile. A shown
// dialog whose tab the person turns away from is answered Cancel.
TEST_F(WebViewDialogTest, AHiddenViewsDialogWaitsAndTurningAwayAnswersCancel) {
  testsupport::TestHttpServer server(sitePaths({{"/", page("Quiet")}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  view->setHidden(true);
  startInPage(*view, "document.title = String(confirm('Later?'));");
  ASSERT_TRUE(runUntil([&] { return view->pageDialog() != nullptr; }));
  // A script now answers at once with nothing, rather than waiting behind the dialog.
  EXPECT_EQ(eval("'ran'"), "");
  EXPECT_FALSE(view->pageDialog()->isShown());

  view->setHidden(false);
  PageDialog* dialog = waitForDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->request().message, "Later?");
  view->setHidden(true);
  ASSERT_TRUE(runUntil([&] { return view->pageDialog() == nullptr; }));
  view->setHidden(false);
  ASSERT_TRUE(titleBecomes("false"));
}

// Closing a tab answers its dialog with Cancel, and the engine goes on serving the other pages.
TEST_F(WebViewDialogTest, ClosingTheViewAnswersItsDialog) {
  testsupport::TestHttpServer server(sitePaths({{"/", page("Closing")}}));
  auto closing = std::make_shared<platform::WebView>(platform::Rect{0, 0, 400, 300});
  screenWindow().addSubview(closing);
  testsupport::RecordingWebViewDelegate recorder;
  closing->setDelegate(&recorder);
  closing->loadRequest(platform::URLRequest{server.url("/")});
  ASSERT_TRUE(runUntil([&] { return recorder.finishes == 1; }));
  startInPage(*closing, "alert('Bye')");
  ASSERT_NE(waitForDialog(*closing), nullptr);
  closing->removeFromSuperview();
  closing.reset();
  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_EQ(view->title(), "Closing");
}

std::string md5Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

// The value of `name` in a Digest Authorization header, quoted or not.
std::string digestField(const std::string& header, const std::string& name) {
  auto at = header.find(" " + name + "=");
  if (at == std::string::npos) at = header.find("," + name + "=");
  if (at == std::string::npos) return {};
  at += name.size() + 2;
  if (header[at] == '"') return header.substr(at + 1, header.find('"', at + 1) - at - 1);
  return header.substr(at, header.find_first_of(", ", at) - at);
}

// A server that asks for a name and password (Basic on "/basic", Digest on "/digest"): the
// person is asked over the page, with the realm named; a wrong password asks again; Cancel (or
// Escape) shows the server's own 401 page; once signed in, later loads are answered with the
// same name and password without asking, for the rest of the run.
TEST_F(WebViewDialogTest, AServerThatAsksForANameAndPasswordIsSignedIntoOverThePage) {
  testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    if (request.target != "/basic" && request.target != "/digest") {
      return testsupport::TestHttpResponse{200, {{"Content-Type", "text/html"}}, "<title>Open</title>"};
    }
    const std::string authorization = request.header("Authorization").value_or("");
    bool basic = request.target == "/basic";
    bool signedIn = false;
    if (basic) {
      signedIn = authorization == "Basic " + platform::base64::encode("ann:secret");
    } else if (authorization.starts_with("Digest ")) {
      auto field = [&](const char* name) { return digestField(authorization, name); };
      std::string ha1 = md5Hex(field("username") + ":Vault:secret");
      std::string ha2 = md5Hex(request.method + ":" + field("uri"));
      signedIn = field("response") ==
                 md5Hex(ha1 + ":n0nce:" + field("nc") + ":" + field("cnonce") + ":" + field("qop") + ":" + ha2);
    }
    if (signedIn)
      return testsupport::TestHttpResponse{200, {{"Content-Type", "text/html"}}, "<title>Signed in</title>"};
    return testsupport::TestHttpResponse{
        401,
        {{"Content-Type", "text/html"},
         {"WWW-Authenticate",
          basic ? "Basic realm=\"Staff\"" : "Digest realm=\"Vault\", nonce=\"n0nce\", qop=\"auth\""}},
        "<title>Denied</title>"};
  });
  for (const char* path : {"/basic", "/digest"}) {
    SCOPED_TRACE(path);
    const std::string realm = std::string(path) == "/basic" ? "Staff" : "Vault";
    load(server.url(path));
    PageDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->request().message.find(realm), std::string::npos) << dialog->request().message;
    EXPECT_EQ(dialog->view()->okButton().currentTitle(), "Sign In");
    // Escape in the name's field: the server's 401 page shows.
    dialog->view()->textField()->keyDown("Escape", {});
    ASSERT_TRUE(titleBecomes("Denied"));
    ASSERT_TRUE(runUntil([&] { return !view->isLoading() && delegate.calls.back() == "finish"; }));

    load(server.url(path));
    for (const char* password : {"nope", "secret"}) {
      SCOPED_TRACE(password);
      dialog = waitForDialog();
      ASSERT_NE(dialog, nullptr);
      auto* shown = dialog->view();
      ASSERT_TRUE(shown->textField() && shown->passwordField());
      EXPECT_TRUE(shown->passwordField()->isSecureTextEntry());
      EXPECT_TRUE(shown->textField()->isFirstResponder());
      shown->textField()->insertText("ann");
      shown->textField()->insertText("\n");  // Return goes on to the password
      EXPECT_TRUE(shown->passwordField()->isFirstResponder());
      shown->passwordField()->insertText(password);
      shown->passwordField()->insertText("\n");
      EXPECT_FALSE(dialog->isPending());
    }
    ASSERT_TRUE(titleBecomes("Signed in"));
    ASSERT_TRUE(runUntil([&] { return !view->isLoading() && delegate.calls.back() == "finish"; }));

    // Remembered for the run: no question the next time.
    ASSERT_TRUE(loadAndWait(server.url("/p/elsewhere")));
    ASSERT_TRUE(loadAndWait(server.url(path)));
    EXPECT_EQ(view->title(), "Signed in");
    EXPECT_EQ(view->pageDialog(), nullptr);
  }
}

// A page's file field offers the files of Documents over the page (not the program's own
// records): the one ticked, or several for a field that takes several, is what the page's form
// sends, bytes and names; Cancel leaves the field empty.
TEST_F(WebViewDialogTest, AFileFieldOffersTheDocumentsAndTheFormSendsTheFilesChosen) {
  const auto documents = platform::AppFolders::documents();
  std::filesystem::create_directories(documents);
  testsupport::writeBytes(documents / "report.txt", "report bytes");
  testsupport::writeBytes(documents / "notes.txt", "notes bytes");
  testsupport::writeBytes(documents / "webviews.plist", "the program's own");
  testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    return testsupport::TestHttpResponse{
        200,
        {{"Content-Type", "text/html"}},
        request.target == "/upload"
            ? "<title>Uploaded</title>"
            : "<title>Upload</title><form method=post action='/upload' enctype='multipart/form-data'>"
              "<input type=file name=one id=one style='position:absolute;left:0;top:0;width:200px;height:40px'>"
              "<input type=file name=many id=many multiple "
              "style='position:absolute;left:0;top:60px;width:200px;height:40px'></form>"};
  });
  ASSERT_TRUE(loadAndWait(server.url("/")));
  auto click = [&](const std::string& id) {
    platform::Point at{100, id == "one" ? 20.0 : 80.0};
    view->dispatchMouse(platform::MouseAction::Pressed, at);
    view->dispatchMouse(platform::MouseAction::Released, at);
  };
  auto files = [&](const std::string& id) {
    return view->stringByEvaluatingJavaScriptFromString("Array.from(document.getElementById('" + id +
                                                        "').files).map(f => f.name).sort().join()");
  };
  auto tick = [](platform::PageDialogView& shown, const std::string& name) {
    for (auto& row : shown.choiceRows()) {
      if (row->currentTitle().ends_with(" " + name)) press(*row);
    }
  };

  click("one");
  PageDialog* dialog = waitForDialog();
  ASSERT_NE(dialog, nullptr);
  const auto& rows = dialog->view()->choiceRows();
  ASSERT_EQ(rows.size(), 2u);
  for (auto& row : rows) EXPECT_EQ(row->currentTitle().find("webviews.plist"), std::string::npos);
  tick(*dialog->view(), "report.txt");
  press(*dialog->view()->cancelButton());
  EXPECT_EQ(files("one"), "");

  click("one");
  dialog = waitForDialog();
  ASSERT_NE(dialog, nullptr);
  tick(*dialog->view(), "notes.txt");
  tick(*dialog->view(), "report.txt");  // one file only: the second tick replaces the first
  view->keyDown("Enter", {});
  EXPECT_TRUE(runUntil([&] { return files("one") == "report.txt"; })) << files("one");

  click("many");
  dialog = waitForDialog();
  ASSERT_NE(dialog, nullptr);
  tick(*dialog->view(), "notes.txt");
  tick(*dialog->view(), "report.txt");
  press(dialog->view()->okButton());
  EXPECT_TRUE(runUntil([&] { return files("many") == "notes.txt,report.txt"; })) << files("many");

  view->stringByEvaluatingJavaScriptFromString("document.forms[0].submit(); ''");
  ASSERT_TRUE(titleBecomes("Uploaded"));
  std::string body;
  for (const auto& request : server.requests()) {
    if (request.target == "/upload") body = request.body;
  }
  EXPECT_NE(body.find("filename=\"report.txt\""), std::string::npos) << body;
  EXPECT_NE(body.find("report bytes"), std::string::npos) << body;
  EXPECT_NE(body.find("notes bytes"), std::string::npos) << body;
  for (const char* name : {"report.txt", "notes.txt", "webviews.plist"}) std::filesystem::remove(documents / name);
}

}  // namespace
}  // namespace webtests
