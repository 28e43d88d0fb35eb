#pragma once
// A web view of the screen model: a page of the web engine (one browser target per view)
// sized to the view's frame at the screen's scale. It loads requests and HTML, goes back and
// forward, runs scripts synchronously, asks its delegate before every main-frame navigation,
// keeps cookies in step with the shared store, lets the URL cache answer sub-resources, and
// shows the page's picture: the engine streams a picture whenever the page paints, and the
// view keeps the last one and draws it. Its scroll view follows the page's scroll position
// and size. In a desktop window, a press, drag and release on the page are the page's own mouse
// button (a double tap a double click), the wheel scrolls it, and once touched it is the first
// responder and takes the keyboard's keys and text until another view takes them. A page's
// dialog belongs to its view: it is drawn over the page alone and takes the view's keys until
// answered; it is answered Cancel before any navigation of the view and when the person turns
// to another tab, and a page that asks again and again can have its dialogs stopped until its
// next navigation.
//
// Every operation is virtual, so that a double for the browser's logic can stand in for it.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/RGBAImage.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/web/DroppedPictureWatch.h"
#include "platform/web/PageDialog.h"
#include "platform/web/WebError.h"
#include "platform/web/WebViewDelegate.h"
#include "platform/web/devtools/FetchListener.h"
#include "platform/web/devtools/NetworkListener.h"
#include "platform/web/devtools/PageListener.h"
#include "platform/web/devtools/ProtocolTypes.h"
#include "platform/web/devtools/RuntimeListener.h"

namespace platform {

namespace devtools {
class DevToolsClient;
}

// Whether the engine loads `url` itself (http, https, about, data, blob, file, javascript, or a
// relative address); an address under any other scheme (mailto, tel, ...) it cannot open.
bool engineLoadsScheme(const std::string& url);

enum class MouseAction { Moved, Pressed, Released };
enum class TouchAction { Began, Moved, Ended, Cancelled };
enum class KeyAction { Down, Up };

class WebView : public View,
                public ScrollViewDelegate,
                public DesktopKeyInput,
                public DesktopWheelInput,
                private devtools::PageListener,
                private devtools::NetworkListener,
                private devtools::FetchListener,
                private devtools::RuntimeListener {
 public:
  explicit WebView(Rect frame = {});
  ~WebView() override;

  WebViewDelegate* delegate() const { return delegate_; }
  void setDelegate(WebViewDelegate* delegate) { delegate_ = delegate; }

  virtual void loadRequest(const URLRequest& request);
  // `baseURL` empty (or not http/https): the page's address is "about:blank".
  virtual void loadHTMLString(const std::string& html, const std::string& baseURL);
  // Reloads the page; the answer to a form sent by POST is sent again only once the person says
  // so ("Send the form again?", over the page).
  virtual void reload();
  // A load in flight fails with kWebErrorCancelled.
  virtual void stopLoading();
  virtual void goBack();
  virtual void goForward();
  virtual bool canGoBack() const;
  virtual bool canGoForward() const;
  // The page shown is the answer to a form sent by POST.
  virtual bool showsFormAnswer() const;
  // A step of the tab's own history to `url`. Where the engine's history holds `url` as the
  // answer to a form (the entry nearest the current one), the view goes there through that
  // history: the engine shows the answer it keeps and never asks for the address by GET; when
  // it keeps none, the person is asked before the form is sent again. Any other address loads
  // as a request.
  virtual void loadHistoryAddress(const std::string& url);
  virtual bool isLoading() const { return load_.active; }
  // The request of the page shown or being loaded.
  virtual URLRequest request() const { return request_; }
  virtual std::string title();
  // Runs `script` in the page and waits for its value: the string it gives, or "" for anything
  // else (undefined, null, a number, an exception, no page) and after the script time-out, when
  // the script is stopped so that the page stays usable.
  virtual std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  virtual void setUserAgent(const std::string& userAgent);
  void setScriptTimeout(double seconds) { scriptTimeout_ = seconds; }
  // An answer that declares more bytes than this is not read back out of the engine to offer it
  // to the URL cache: no cache here keeps anything that large (the data-saving cache holds 20 MiB
  // in all), and the body would cross the engine's pipe twice as base64, where a message over the
  // pipe's bound ends the engine connection.
  void setLargestBodyReadBack(long long bytes) { largestBodyReadBack_ = bytes; }

  // The page's last picture at the view's size in points, as the engine last painted it; empty
  // before the page first painted. Kept up to date without waiting for the engine.
  const RGBAImage& pagePicture() const { return pagePicture_; }
  // The page's last picture shows the document now in the view: false from a new document's
  // arrival (the view keeps the picture of the one before) until that document painted.
  bool pagePictureIsOfCurrentDocument() const { return !pagePicture_.isEmpty() && pictureDocument_ == documents_; }
  // A fresh picture of the page at the view's size in points, waiting for the engine (empty
  // when there is no page): for whoever needs the page as it is now.
  virtual RGBAImage snapshot();
  // The page as the engine prints it, a PDF document; empty when there is no page or the engine
  // did not answer.
  virtual Data printToPDF();
  // The background, then the page's last picture over the bounds.
  void draw(Canvas& canvas) const override;

  // Input at view coordinates; each call returns once the page has received it.
  virtual void dispatchMouse(MouseAction action, Point point, int clickCount = 1);
  virtual void dispatchTouch(TouchAction action, const std::vector<Point>& points);
  // `key` is the key's name ("Enter", "a"); `text` what it types, if anything.
  virtual void dispatchKey(KeyAction action, const std::string& key, const std::string& text = {});
  virtual void insertText(const std::string& text);

  // A desktop's input, sent on without waiting for the page.
  View* hitTest(Point point) override;
  bool canBecomeFirstResponder() const override { return true; }
  void touchesBegan(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesMoved(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesCancelled(const std::vector<Touch*>& touches, const Event& event) override;
  bool keyDown(const std::string& key, KeyModifiers modifiers) override;
  void keyUp(const std::string& key) override;
  void typeText(const std::string& text) override;
  // The page's selection (of its document, or of its focused field), for copying.
  std::string selectedText() override;
  void wheel(Point point, double dx, double dy) override;

  // Content offset and size follow the page; setting the offset scrolls the page.
  ScrollView& scrollView() { return *scrollView_; }

  void setFrame(Rect frame) override;

  // ScrollViewDelegate: the web view is its scroll view's delegate.
  void scrollViewDidScroll(ScrollView& scrollView) override;

  // The page's own dialog waiting for an answer (shown, or waiting for the view to be shown),
  // or nullptr.
  PageDialog* pageDialog() const { return dialog_ && dialog_->isPending() ? dialog_.get() : nullptr; }
  // In the key window, with neither itself nor a view above it hidden: what the person sees.
  bool isOnScreen() const;

  // Called by the engine.
  void engineStopped();
  // The engine was ended on purpose for another: the page shown is loaded again in it.
  void engineReplaced();
  void defaultUserAgentKnown();
  void interceptionChanged();

 private:
  struct Load {
    bool active = false;
    bool engineStarted = false;  // the engine reported the frame loading since this load began
    URLRequest request;
    std::string networkId;
    std::optional<WebError> error;
    std::optional<std::string> documentContent;  // HTML to place once about:blank has loaded
    bool pageReported = false;                   // the page reported its scroll position and size during the load
    bool committed = false;                      // the load brought a new document, which reports itself once loaded
    std::optional<URLRequest> form;              // the form (a POST) this load sends, or whose answer it goes back to
    bool backToFormAnswer = false;               // a step through the engine's history to a form's answer
  };
  // The next main-document request was already allowed (a load this view started).
  struct Approval {
    URLRequest request;
    bool overrideRequest = false;                // send the request's method, headers and body
    std::optional<std::string> fulfillWithHTML;  // answer with this HTML instead of the network
    bool sent = false;                           // its navigation went to the page
  };
  struct HistoryEntry {
    int id = 0;
    std::string url;
  };

  // A command sent while the page is being opened: it goes out once the page is attached.
  struct QueuedCommand;

  // True when the view has a page in the running engine or one is being opened for it.
  bool ensureTarget();
  // Opens a page without waiting: the engine's answers attach it later on the run loop. Asked
  // `again`, the earlier request of the same opening still counts: the first page to come is taken.
  void openTarget(devtools::DevToolsClient& client, bool again = false);
  // The opening is overdue: asked for once more, then waited for while the engine answers.
  void openingOverdue();
  void targetAttached(devtools::DevToolsClient& client, const std::string& targetId, const std::string& sessionId);
  void targetFailed();
  // A command that waits for its answer first waits for the page being opened, at most this
  // long: the opening goes on without the caller after that.
  void waitForTarget(double timeoutSeconds);
  void closeTarget();
  // Forgets the page of an engine that is gone.
  void forgetPage();
  void sendDeviceMetrics();
  void sendWindowSize();
  // The page's picture stream: only while the view is on screen, and paused while a navigation
  // of this view waits for its document, unless the page gets input meanwhile.
  void pausePictures();
  void resumePictures();
  // A new document's pictures, while the view's load runs, wait for the load's end, its dialog,
  // or a second; a navigation of the view drops the hold (its pictures are paused anyway). A page
  // still building up at the hold's end is shown at the pace of one (slowPictures).
  void endNewDocumentHold(bool buildingUp = false);
  void dropNewDocumentHold();
  // A page that is still loading, once seen, is shown at a few pictures a second until its load
  // ends, or input reaches it.
  void slowPictures(bool slowed);
  void updatePictureStream();
  // A view off screen has a hidden page, as a desktop's background tab: its window in the
  // engine is minimised, so the page paints nothing and its timers slow down; shown again, it
  // runs and paints at once.
  void updatePageVisibility();
  // Follows whether the view is on screen: it looks again after each change of what the screen
  // shows, while it has a page.
  void watchScreen();
  void screenChecked();
  // Shows the page's dialog over this view, which takes the keys: Return and Escape answer it
  // wherever the keys were before.
  void showDialog();
  // A page building up is shown one picture at a time: its stream stops once a picture showed a
  // change and starts again for the next one, as the engine goes on taking pictures of the page's
  // paints while one waits for its acknowledgement. The rest ends (answers whether it was
  // resting) when the stream stops or runs in full. A page that stands still keeps its stream,
  // which brings nothing until the page paints, and its acknowledgements wait longer each time.
  void restBetweenPictures(const std::string& picture);
  bool endRest();
  void acknowledgePicture(int ack);
  void scheduleAcknowledgements();
  void sendPictureAcknowledgements();
  void startPictureStream();
  // The engine drops a paint that comes while pictures wait for their acknowledgement, and a
  // page that then paints no more would stay on show as it was: once the stream may have dropped
  // one (DroppedPictureWatch), or has just started, and goes quiet, the engine is asked for the
  // page once more.
  void watchForDroppedPicture();
  void refreshPicture();
  void resumePicturesForInput(const std::string& method);
  void sendInterceptionPatterns();
  // The User-Agent the page's requests go out with: the one given, else the device's own.
  std::string effectiveUserAgent() const;
  void sendUserAgent();
  void onEvent(const devtools::DevToolsMessage& event);
  bool isMainFrame(const std::string& frameId) const { return !targetId_.empty() && frameId == targetId_; }
  // The client while this view's page lives in the running engine, else nullptr.
  devtools::DevToolsClient* pageClient() const;
  // A command to the page, waiting for its answer (an error when the page is gone).
  devtools::DevToolsMessage call(const std::string& method, const devtools::Json& params, double timeoutSeconds,
                                 const devtools::Urgency& engineWaitsFor = {});
  void send(const std::string& method, const devtools::Json& params = devtools::emptyObject(),
            devtools::Reply reply = {});

  bool askDelegate(const URLRequest& request, NavigationType type);
  // Begins the load of `request`, which `command` sends to the page once it may go.
  void navigate(const URLRequest& request, Approval approval, const std::function<void()>& command);
  // Sends the load of `navigation` once the engine runs and its page is set up, unless a newer
  // load or a stop came meanwhile; fails it when the engine never starts again.
  void navigateWhenEngineRuns(Approval approval, const std::function<void()>& command, int navigation);
  void beginLoad(const URLRequest& request, bool engineStarted);
  void endLoad(std::optional<WebError> error);
  // Reads the page's history from the engine without waiting: a load's end is reported at once,
  // and whoever asks about the history meanwhile (the delegate hearing of that end, mostly)
  // waits for the read's answer (settleHistory), so that it sees the history of that load.
  void refreshHistory(std::optional<URLRequest> formAnswered = std::nullopt);
  // The engine's history entry nearest the current one that holds `url` as a form's answer.
  std::optional<HistoryEntry> formAnswerEntry(const std::string& url) const;
  // Asks the person over the page whether to send `form` again; `send` runs on yes, `declined`
  // on no (or when the question goes unanswered).
  void askToSendFormAgain(const URLRequest& form, std::function<void()> send, std::function<void()> declined);
  void settleHistory() const;
  using DelegateCall = std::function<void(WebViewDelegate&, WebView&)>;
  // Delegate calls come from the run loop, in order, never from inside the caller's own call.
  void notify(DelegateCall call);
  void scheduleDelegateCalls();
  void deliverDelegateCalls();

  // Listeners.
  void frameRequestedNavigation(const devtools::RequestedNavigation& navigation) override;
  void frameStartedLoading(const std::string& frameId) override;
  void frameStoppedLoading(const std::string& frameId) override;
  void frameNavigated(const devtools::NavigatedFrame& frame) override;
  void windowOpen(const std::string& url) override;
  void loadingFailed(const devtools::LoadingFailure& failure) override;
  void cookiesReceived() override;
  void cookiesSent(const std::vector<devtools::Json>& cookies) override;
  void requestPaused(const devtools::PausedRequest& paused) override;
  // A server asks for a name and password: the ones the person gave for its realm in this run,
  // else the person is asked over the page; Cancel lets the server's own 401 page show.
  void authRequired(const devtools::AuthChallenge& challenge) override;
  void askForSignIn(const devtools::AuthChallenge& challenge);
  void bindingCalled(const std::string& name, const std::string& payload) override;
  void executionContextCreated(const std::string& frameId) override;
  void screencastFrame(const devtools::ScreencastFrame& frame) override;
  void javascriptDialogOpening(const devtools::JavaScriptDialog& dialog) override;
  void javascriptDialogClosed() override;
  // A file field asks for files: the person picks among the Documents' files over the page; a
  // cancel leaves the field as it was.
  void fileChooserOpened(int backendNodeId, bool multiple) override;
  void answerDialog(const PageDialogAnswer& answer);
  // A new document, or no page: the dialogs of the one before are gone, and so is their stop.
  void forgetDialogs();

  void linkClicked(const std::string& url);
  // The name the page's link gave the download of `url`, once.
  std::optional<std::string> takeDownloadName(const std::string& url);
  void refreshScrollMetrics();
  // Takes the page's scroll position and size ({x, y, width, height, end}) into the scroll view.
  void applyPageScroll(const devtools::Json& report);
  void mainDocumentRequest(const devtools::PausedRequest& paused);
  void approvedMainDocumentRequest(const Approval& approval, const devtools::PausedRequest& paused);
  // True when `paused` is the request of a load that a newer one overtook (it is forgotten then).
  bool takeOvertakenRequest(const devtools::PausedRequest& paused);
  void mainDocumentResponse(const devtools::PausedRequest& paused);
  URLRequest subresourceRequestFor(const devtools::PausedRequest& paused) const;
  void subresourceRequest(const devtools::PausedRequest& paused);
  void subresourceResponse(const devtools::PausedRequest& paused);
  void continueRequest(const std::string& requestId, const devtools::Json& overrides = devtools::emptyObject());
  void fulfillRequest(const std::string& requestId, int status, const HttpHeaders& headers, const std::string& body);
  void failRequest(const std::string& requestId);

  WebViewDelegate* delegate_ = nullptr;
  std::shared_ptr<ScrollView> scrollView_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  double scriptTimeout_ = 5.0;
  long long largestBodyReadBack_ = 32LL << 20;
  std::string userAgent_;

  int generation_ = 0;
  int navigations_ = 0;  // loads asked of this view; the newest alone reaches the page
  std::string targetId_;
  std::string sessionId_;  // empty until the page is attached
  bool targetOpening_ = false;
  long long targetCommand_ = 0;  // the opening's command under way: creating, then attaching
  int targetOpenings_ = 0;       // answers of an earlier opening are out of date
  bool openingRetried_ = false;  // a slow opening is asked for once more before it fails
  TimePoint openingStarted_;
  // Looks after the opening when the engine leaves it unanswered this long.
  TimerHandle openingDeadline_;
  std::vector<QueuedCommand> queuedCommands_;
  bool pageSetUp_ = false;                         // the page's process has taken the view's set-up
  std::vector<std::function<void()>> afterSetUp_;  // navigations waiting for that

  URLRequest request_;
  Load load_;
  std::optional<Approval> approval_;
  // The addresses of loads sent to the page that a newer load overtook before their requests
  // came: the engine may still ask for them, and such a request must not take the newer load's
  // approval. Forgotten once the approved request comes, as the engine asks in order.
  std::vector<std::string> overtakenRequests_;
  std::map<std::string, NavigationType> requestedNavigations_;  // by address
  std::vector<HistoryEntry> history_;
  // The engine's history entries that are the answers to forms, by entry id: the form sent.
  std::map<int, URLRequest> formAnswers_;
  int historyReads_ = 0;                  // reads asked so far: only the newest one's answer counts
  std::optional<long long> historyRead_;  // the command of the newest read, until it is answered
  std::deque<DelegateCall> delegateCalls_;
  bool delegateCallsScheduled_ = false;
  int historyIndex_ = 0;
  int blankEntryId_ = -1;  // the target's first blank page, until a load replaces it
  bool applyingPageScroll_ = false;
  bool picturesPaused_ = true;  // a navigation holds the pictures
  bool streaming_ = false;      // the engine was asked for pictures
  bool onScreen_ = false;
  int showings_ = 0;       // times the view came on screen: a picture from before the last is out of date
  int windowId_ = 0;       // the page's window in the engine, 0 until known
  bool pageShown_ = true;  // the page's window is not minimised
  ObserverToken screenWatch_;
  TimerHandle screenCheck_;  // a look at whether the view is on screen, due on the next turn
  // Pictures are acknowledged (the engine then sends the next) no more often than the window
  // draws; every one of them, as the engine stops sending while a few wait unacknowledged.
  TimerHandle ackPacing_;
  TimePoint lastAck_{};
  std::vector<int> acksDue_;
  DroppedPictureWatch droppedPictures_;
  int picturesReceived_ = 0;  // a capture older than the last picture received is not shown
  TimerHandle pictureSettle_;
  TimerHandle picturesDuringLoad_;  // the new document's pictures of a load that takes long
  bool newDocumentHeld_ = false;    // the new document's pictures wait for the load's end
  bool picturesSlowed_ = false;     // taken at the pace of a page building up
  bool streamResting_ = false;      // stopped between two pictures of a page building up
  TimerHandle nextBuildingPicture_;
  std::optional<std::size_t> lastBuildingPicture_;  // the hash of the last picture of a page building up
  std::chrono::milliseconds buildingRest_{0};       // the last rest between its pictures
  std::unique_ptr<PageDialog> dialog_;
  bool dialogsStopped_ = false;  // the person stopped this page's dialogs: each is answered at once
  std::optional<TimePoint> lastDialogEnded_;
  std::set<std::string> credentialsSent_;             // requests answered with remembered credentials
  std::map<std::string, std::string> downloadNames_;  // by address: the names download links gave
  std::set<std::string> revalidating_;                // sub-resource requests sent with a kept answer's validators
  RGBAImage pagePicture_;
  int documents_ = 0;         // rises with each new document of the page (its own HTML written too)
  int pictureDocument_ = -1;  // the document the page's picture shows
  // Without an engine a page of its own cannot be shown: the failure is drawn by the view.
  std::string engineFailure_;
};

}  // namespace platform
