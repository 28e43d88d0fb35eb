/*
 * Carries one HTTP request through libcurl, reusing one easy handle for each hop of a redirect
 * chain. prepare() opens the body or form, sets the options that hold for the whole exchange and
 * calls setUpHop() for those that change with the address. The static callbacks get the object
 * back from their opaque pointer: header lines build response_, and body pieces go to the data
 * event unless redirectTo_ marks them as a redirect's. finish() then either sets up the next hop
 * or sends the done event, which finished_ keeps to once. timeLimitPassed() only reads the clocks
 * that touch() renews; acting on its answer is up to the caller.
 */
#include "platform/net/HttpTransfer.h"

#include <algorithm>

#include <cmath>

#include "platform/foundation/Text.h"
#include "platform/net/BandwidthLimit.h"
#include "platform/net/CookieStore.h"
#include "platform/net/SetCookie.h"
#include "platform/net/Url.h"

namespace platform {
namespace {
constexpr int maxRedirects = 16;
constexpr long kReceiveBufferSize = 256 * 1024;

// Other 3xx statuses, such as 300 and 304, are not followed and reach the caller as ordinary
// answers.
bool isFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// First 100 and last 199 give "100-199"; without a last, "100-" asks for the rest. libcurl puts
// "bytes=" in front itself.
std::string rangeText(const HttpRequest::ByteRange& range) {
  return std::to_string(range.first) + "-" + (range.last ? std::to_string(*range.last) : "");
}
}  // namespace

// The write error that onBody provokes to stop a transfer lands in the default case, which is why
// finish() prefers abortError_ to this mapping.
std::optional<HttpError> httpErrorFor(CURLcode code) {
  std::string message = curl_easy_strerror(code);
  switch (code) {
    case CURLE_OK: return std::nullopt;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpError{kHttpErrorBadURL, message};
    case CURLE_OPERATION_TIMEDOUT: return HttpError{kHttpErrorTimedOut, message};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpError{kHttpErrorCannotFindHost, message};
    case CURLE_COULDNT_CONNECT: return HttpError{kHttpErrorCannotConnectToHost, message};
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return HttpError{kHttpErrorNetworkConnectionLost, message};
    default: return HttpError{kHttpErrorUnknown, message};
  }
}

HttpTransfer::HttpTransfer(HttpRequest request, Events events)
    : request_(std::move(request)), events_(std::move(events)) {}

// The order matters: the easy handle still refers to the form, the header list and the files, so
// it goes first, and the form goes before the files its parts read from.
HttpTransfer::~HttpTransfer() {
  if (easy_) curl_easy_cleanup(easy_);
  if (form_) curl_mime_free(form_);
  for (auto* file : formFiles_) std::fclose(file);
  if (headerList_) curl_slist_free_all(headerList_);
  if (bodyFile_) std::fclose(bodyFile_);
}

namespace {

size_t readFormFile(char* buffer, size_t size, size_t count, void* file) {
  auto* f = static_cast<std::FILE*>(file);
  size_t n = std::fread(buffer, 1, size * count, f);
  // fread gives 0 both at the end and on failure; without this check a read error would pass for
  // the end of the part.
  if (n == 0 && std::ferror(f)) return CURL_READFUNC_ABORT;
  return n;
}

int seekFormFile(void* file, curl_off_t offset, int origin) {
  return std::fseek(static_cast<std::FILE*>(file), static_cast<long>(offset), origin) == 0 ? CURL_SEEKFUNC_OK
                                                                                           : CURL_SEEKFUNC_FAIL;
}

}  // namespace

// Needs easy_, since libcurl ties a mime structure to its handle. After a false answer the
// half-built form and the files opened so far stay in the members, and the destructor releases
// them.
bool HttpTransfer::buildForm() {
  form_ = curl_mime_init(easy_);
  for (const auto& field : request_.form) {
    curl_mimepart* part = curl_mime_addpart(form_);
    curl_mime_name(part, field.name.c_str());
    if (field.file.empty()) {
      // libcurl copies the text here, unlike a plain body, which it only points to.
      curl_mime_data(part, field.text.data(), field.text.size());
    } else {
      std::FILE* file = std::fopen(field.file.c_str(), "rb");
      if (!file) return false;
      // Kept before the size is asked for, so that the file is closed even when that fails.
      formFiles_.push_back(file);
      std::error_code ec;
      auto size = std::filesystem::file_size(field.file, ec);
      if (ec) return false;
      // The size given up front lets the form's total length be known. No free function is passed
      // (the nullptr), because the destructor closes the file.
      curl_mime_data_cb(part, static_cast<curl_off_t>(size), &readFormFile, &seekFormFile, nullptr, file);
    }
    if (!field.fileName.empty()) curl_mime_filename(part, field.fileName.c_str());
    if (!field.contentType.empty()) curl_mime_type(part, field.contentType.c_str());
  }
  return true;
}

// Returns its errors instead of sending them to the done event. The steps build on each other: the
// body's size and the form must exist before setUpHop() chooses how to send them.
std::optional<HttpError> HttpTransfer::prepare() {
  // Runs before anything is read from the request, so that a changed address, body or header still
  // takes effect.
  if (events_.beforeStart) {
    if (auto error = events_.beforeStart(request_)) return error;
  }
  auto url = Url::parse(request_.url);
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
    return HttpError{kHttpErrorBadURL, "unsupported URL " + request_.url};
  }
  if (!request_.bodyFile.empty()) {
    bodyFile_ = std::fopen(request_.bodyFile.c_str(), "rb");
    std::error_code ec;
    auto size = std::filesystem::file_size(request_.bodyFile, ec);
    if (!bodyFile_ || ec) return HttpError{kHttpErrorFileDoesNotExist, "cannot read " + request_.bodyFile.string()};
    bodySize_ = static_cast<long long>(size);
  } else {
    bodySize_ = static_cast<long long>(request_.body.size());
  }
  easy_ = curl_easy_init();
  if (!easy_) return HttpError{kHttpErrorUnknown, "cannot create a transfer"};
  if (!request_.form.empty() && !buildForm()) {
    return HttpError{kHttpErrorFileDoesNotExist, "cannot read a file of the form to send"};
  }
  // Lets whoever drives the multi handle get from a completed CURL* back to this object.
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
  // Keeps libcurl from using signals, which act on the whole process and do not suit transfers run
  // on several threads.
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);  // followed hop by hop, below
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
  // Large bodies arrive in large pieces: fewer calls. Not under a speed limit, which libcurl
  // keeps by the piece, so that larger pieces would let more through at once.
  if (request_.maxBytesPerSecond <= 0) curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &HttpTransfer::onRead);
  curl_easy_setopt(easy_, CURLOPT_READDATA, this);
  curl_easy_setopt(easy_, CURLOPT_SEEKFUNCTION, &HttpTransfer::onSeek);
  curl_easy_setopt(easy_, CURLOPT_SEEKDATA, this);
  // libcurl leaves the progress callback off by default; without this neither the tick event nor
  // the upload count would come.
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &HttpTransfer::onTransferInfo);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  auto connectMs = static_cast<long>(std::ceil(request_.timeoutSeconds * 1000));
  // Zero would mean libcurl's own default rather than no wait, hence at least 1 ms: 2.5 s gives
  // 2500, and 0 s gives 1.
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, std::max(connectMs, 1L));
  if (request_.maxBytesPerSecond > 0) {
    curl_easy_setopt(easy_, CURLOPT_MAX_RECV_SPEED_LARGE, static_cast<curl_off_t>(request_.maxBytesPerSecond));
    curl_easy_setopt(easy_, CURLOPT_MAX_SEND_SPEED_LARGE, static_cast<curl_off_t>(request_.maxBytesPerSecond));
  }
  if (request_.range) {
    // The temporary string may go at once, as libcurl copies string options; the body set in
    // setUpHop() is the exception.
    curl_easy_setopt(easy_, CURLOPT_RANGE, rangeText(*request_.range).c_str());
  } else if (!findHeader(request_.headers, "Accept-Encoding")) {
    // Compressed answers are decoded on the way in; a range counts bytes of the file itself.
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  }
  url_ = request_.url;
  method_ = request_.method;
  setUpHop();
  touch();
  // Set here only, not at each hop, so the deadline covers the redirects too.
  started_ = lastActivity_;
  const bool uploadsAFile =
      !request_.bodyFile.empty() ||
      std::any_of(request_.form.begin(), request_.form.end(), [](const auto& part) { return !part.file.empty(); });
  // The request's deadline has a default value, so it must be removed here for uploads from files,
  // which may take long at a steady pace.
  if (uploadsAFile) request_.deadlineSeconds.reset();
  if (request_.rateFloor) bodyFloor_.restart(*request_.rateFloor);
  return std::nullopt;
}

// Runs for the first hop and again from finish() for each redirect, so it must undo whatever the
// previous hop set on the same handle.
void HttpTransfer::setUpHop() {
  curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
  // Clears the previous hop's verb. HTTPGET on the next line likewise takes back an earlier POST
  // or NOBODY, so each hop starts as a plain GET.
  curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, nullptr);
  curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  progress_.expectedBytesToSend = 0;
  if (method_ == "HEAD") {
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else if (method_ != "GET" && method_ != "POST") {
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method_.c_str());
  }
  if (form_ && method_ == "POST") {
    curl_easy_setopt(easy_, CURLOPT_MIMEPOST, form_);  // its size is known once it goes out
  } else if (method_ != "HEAD" && (method_ == "POST" || !request_.body.empty() || bodyFile_)) {
    // POST here turns on sending a body; the verb on the wire is still the custom one set above,
    // so a PUT with a body goes out as PUT.
    curl_easy_setopt(easy_, CURLOPT_POST, 1L);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodySize_));
    if (bodyFile_) {
      // A 307 or 308 sends the same body again, and the previous hop has left the file at its end.
      std::fseek(bodyFile_, 0, SEEK_SET);
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, nullptr);  // read through onRead
    } else {
      // libcurl keeps this pointer without copying, so request_.body must stay unchanged until the
      // hop is over.
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
    }
    progress_.expectedBytesToSend = bodySize_;
  }

  auto headers = request_.headers;
  auto hopUrl = Url::parse(url_);
  auto firstUrl = Url::parse(request_.url);
  // Compared with the first address, not the previous hop's, so a chain that returns to the first
  // origin carries the caller's credentials again.
  bool sameOrigin = hopUrl && firstUrl && hopUrl->origin() == firstUrl->origin();
  // Credentials of the caller's own (a Cookie or Authorization header) belong to the first
  // origin only: a redirect elsewhere goes without them.
  if (!sameOrigin) {
    std::erase_if(headers, [](const auto& h) {
      auto name = text::toLower(h.first);
      return name == "cookie" || name == "authorization";
    });
  }
  if (request_.bypassCache) {
    headers.emplace_back("Cache-Control", "no-cache");
    headers.emplace_back("Pragma", "no-cache");
  }
  // Looked up after the removal above: a Cookie header of the caller's replaces the stored
  // cookies, but once it is dropped for another origin, that origin's stored ones go out.
  if (request_.handleCookies && !findHeader(headers, "Cookie")) {
    auto value = cookieHeaderValue(CookieStore::shared().cookiesForURL(url_));
    if (!value.empty()) headers.emplace_back("Cookie", value);
  }
  headers.emplace_back("Expect", "");  // no "100-continue" round trip before a body
  // The handle points to the old list until the new one is set below; no transfer runs in between,
  // as setUpHop() is called only before a hop starts.
  if (headerList_) curl_slist_free_all(headerList_);
  headerList_ = nullptr;
  for (const auto& [k, v] : headers) {
    headerList_ = curl_slist_append(headerList_, (k + ": " + v).c_str());
  }
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
}

// The deadline comes first because it runs on even while the transfer is paused; the idle time-out
// does not. A time-out of 30 is worded "nothing came for 30 s".
std::optional<std::string> HttpTransfer::timeLimitPassed(std::chrono::steady_clock::time_point now) const {
  using Seconds = std::chrono::duration<double>;
  auto seconds = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g s", value);
    return std::string(text);
  };
  if (request_.deadlineSeconds && now - started_ > Seconds(*request_.deadlineSeconds)) {
    return "not done within its deadline of " + seconds(*request_.deadlineSeconds);
  }
  // Waiting for the bandwidth limit is neither the server's silence nor its slowness.
  if (paused_) return std::nullopt;
  if (now - lastActivity_ > Seconds(request_.timeoutSeconds))
    return "nothing came for " + seconds(request_.timeoutSeconds);
  if (request_.rateFloor && now >= bodyFloor_.deadline()) {
    return "slower than the least rate it must keep (" + std::to_string(progress_.bytesReceived) + " bytes in " +
           seconds(std::chrono::duration_cast<Seconds>(now - started_).count()) + ")";
  }
  return std::nullopt;
}

size_t HttpTransfer::onHeader(char* data, size_t size, size_t count, void* opaque) {
  auto* self = static_cast<HttpTransfer*>(opaque);
  self->touch();
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (text::startsWith(line, "HTTP/")) {
    // A new answer begins (after an interim one): forget the previous headers.
    self->response_.headers.clear();
    self->redirectTo_.reset();
  } else if (line.empty()) {
    self->headersComplete();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    self->response_.headers.emplace_back(text::trimWhitespaceAndNewlines(line.substr(0, colon)),
                                         text::trimWhitespaceAndNewlines(line.substr(colon + 1)));
  }
  return size * count;
}

// The headers of one answer are in: its cookies are stored at once (a redirect's too), and a
// redirect to follow is noted so that its body is skipped.
void HttpTransfer::headersComplete() {
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  // An interim answer such as 103 is not the final one: its cookies and Location are ignored, and
  // the next status line clears its headers.
  if (status >= 100 && status < 200) return;
  if (request_.handleCookies) storeCookies();
  if (!request_.followRedirects || !isFollowedRedirect(status)) return;
  auto location = response_.header("Location");
  auto base = Url::parse(url_);
  // Location may be relative, so it is resolved against the current hop. Without a usable http or
  // https target redirectTo_ stays empty, and the redirect itself is delivered as the answer.
  auto target = location && base ? base->resolve(*location) : std::nullopt;
  if (target && (target->scheme() == "http" || target->scheme() == "https")) redirectTo_ = target->string();
}

size_t HttpTransfer::onBody(char* data, size_t size, size_t count, void* opaque) {
  auto* self = static_cast<HttpTransfer*>(opaque);
  self->touch();
  // Claims the bytes as taken, since any other count would make libcurl fail the hop. They count
  // neither as progress nor against the bandwidth limit.
  if (self->redirectTo_) return size * count;  // a redirect's own page
  if (self->limited_) {
    auto& limit = BandwidthLimit::shared();
    auto now = std::chrono::steady_clock::now();
    if (!limit.mayReceive(now)) {
      self->paused_ = true;  // libcurl keeps the bytes and hands them over again after resuming
      return CURL_WRITEFUNC_PAUSE;
    }
    // Counted only once let through: a paused piece has returned above and is counted when it
    // comes again.
    limit.received(static_cast<std::int64_t>(size * count), now);
  }
  self->deliverResponseOnce();
  self->progress_.bytesReceived += static_cast<long long>(size * count);
  self->bodyFloor_.add(size * count);
  if (self->events_.data) {
    if (auto error = self->events_.data(std::string_view(data, size * count))) {
      self->abortError_ = std::move(error);
      return 0;  // libcurl ends the transfer with a write error; finish() reports abortError_
    }
  }
  self->reportProgress();
  return size * count;
}

void HttpTransfer::resumeIfAllowed() {
  if (!paused_ || !BandwidthLimit::shared().mayReceive(std::chrono::steady_clock::now())) return;
  // Cleared before libcurl resumes, because curl_easy_pause may call onBody right away, which may
  // pause again; clearing it afterwards would lose that pause.
  paused_ = false;
  // The time spent paused must not count as the server's silence.
  touch();
  curl_easy_pause(easy_, CURLPAUSE_CONT);
}

size_t HttpTransfer::onRead(char* buffer, size_t size, size_t count, void* opaque) {
  auto* self = static_cast<HttpTransfer*>(opaque);
  if (!self->bodyFile_) return 0;
  size_t n = std::fread(buffer, 1, size * count, self->bodyFile_);
  if (n == 0 && std::ferror(self->bodyFile_)) return CURL_READFUNC_ABORT;
  return n;
}

// libcurl calls this to rewind a body it has to send again, for example when a reused connection
// turns out to be closed.
int HttpTransfer::onSeek(void* opaque, curl_off_t offset, int origin) {
  auto* self = static_cast<HttpTransfer*>(opaque);
  if (!self->bodyFile_) return CURL_SEEKFUNC_CANTSEEK;
  return std::fseek(self->bodyFile_, static_cast<long>(offset), origin) == 0 ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

int HttpTransfer::onTransferInfo(void* opaque, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded) {
  auto* self = static_cast<HttpTransfer*>(opaque);
  if (self->events_.tick) self->events_.tick();
  if (self->form_ && uploadTotal > 0) self->progress_.expectedBytesToSend = uploadTotal;
  // Bytes going out count as activity: a slow reader of a large body is not an idle server.
  if (uploaded != self->progress_.bytesSent) {
    self->touch();
    self->progress_.bytesSent = uploaded;
    self->reportProgress();
  }
  return 0;
}

void HttpTransfer::reportProgress() {
  // libcurl calls back often with nothing new; comparing with the last report keeps repeats from
  // the listener.
  if (!events_.progress || progress_ == reported_) return;
  reported_ = progress_;
  events_.progress(progress_);
}

void HttpTransfer::deliverResponseOnce() {
  // Called for each body piece and once more from finish(), so that an answer without a body, such
  // as a 204 or one to HEAD, is still reported.
  if (responseDelivered_) return;
  responseDelivered_ = true;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response_.statusCode);
  char* effective = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective);
  response_.url = effective ? effective : url_;
  auto encoding = response_.header("Content-Encoding");
  // Content-Length counts the compressed bytes while bytesReceived counts decoded ones, so the two
  // could not be compared.
  bool compressed = encoding && text::toLower(*encoding) != "identity";
  progress_.expectedBytesToReceive = compressed ? -1 : response_.expectedContentLength();
  if (events_.response) events_.response(response_);
}

void HttpTransfer::storeCookies() {
  auto url = Url::parse(url_);
  if (!url) return;
  // Goes through all headers, as an answer may carry several Set-Cookie lines and findHeader would
  // give just the last.
  for (const auto& [k, v] : response_.headers) {
    if (text::toLower(k) != "set-cookie") continue;
    if (auto cookie = parseSetCookie(v, *url)) CookieStore::shared().setCookie(*cookie);
  }
}

bool HttpTransfer::finish(CURLcode code) {
  if (finished_) return true;
  if (code == CURLE_OK && redirectTo_) {
    // The count goes up first: the 16th redirect is still followed, the 17th ends the request.
    if (++redirects_ > maxRedirects) {
      finishWithError(HttpError{kHttpErrorTooManyRedirects, "too many redirects"});
      return true;
    }
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    // As browsers do: 303 always, and 301 or 302 after a POST, continue with a GET.
    if ((status == 303 && method_ != "HEAD") || ((status == 301 || status == 302) && method_ == "POST")) {
      method_ = "GET";
      // With body and file gone, setUpHop() finds nothing to send. The file pointer is nulled so
      // that the destructor does not close it twice.
      request_.body.clear();
      if (bodyFile_) std::fclose(bodyFile_);
      bodyFile_ = nullptr;
      bodySize_ = 0;
    }
    url_ = *redirectTo_;
    redirectTo_.reset();
    response_.headers.clear();
    setUpHop();
    // Gives the new hop its full idle time-out.
    touch();
    return false;
  }
  if (code == CURLE_OK) deliverResponseOnce();
  finished_ = true;
  if (events_.done) events_.done(abortError_ ? abortError_ : httpErrorFor(code));
  return true;
}

// Ends the exchange for a reason found outside libcurl. A later finish() then answers true without
// a second done event.
void HttpTransfer::finishWithError(HttpError error) {
  if (finished_) return;
  finished_ = true;
  if (events_.done) events_.done(std::move(error));
}

}  // namespace platform
