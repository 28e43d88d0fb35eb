#pragma once
// The framebuffer engine's transport: one TCP connection to the rendering server for one
// session. It splits the server's packets into their channels (the framebuffer stream to the
// reader chain, MP3 to its audio player, video to the video decoder, commands to its
// delegate), writes this engine's client messages, and ends the session once, with the first
// reason given. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioSink.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/net/SocketStream.h"
#include "session/decoding/AccessUnitGate.h"
#include "session/decoding/BlockQueueReader.h"
#include "session/framebuffer/RFBAudioPlayer.h"
#include "session/framebuffer/RFBClientMessage.h"
#include "session/framebuffer/RFBPacketDemultiplexer.h"
#include "session/framebuffer/RFBViewProtocol.h"
#include "session/framebuffer/input/EventFilter.h"
#include "session/framebuffer/input/RFBInputTarget.h"
#include "session/framebuffer/readers/RFBReaderChain.h"
#include "session/wire/ServerSilenceWatch.h"
#include "session/wire/WriteBuffer.h"

namespace tandor {

class MovieDecoder;

namespace RFBEndReason {
inline constexpr const char* kPacketError = "Packet error";
inline constexpr const char* kUnableToConnect = "Unable to connect to server";
inline constexpr const char* kConnectionLost = "Connection to server lost";
inline constexpr const char* kUserInitiated = "User initiated";
}  // namespace RFBEndReason

// Owned through a shared pointer: a stream event keeps the connection alive until it has been
// handled, so that its owner may let go of it from inside (a reader's error ends the session,
// and the end may release the connection while the read is still on the stack).
class RFBConnection : public std::enable_shared_from_this<RFBConnection>,
                      public RFBReaderChain,
                      public RFBInputTarget,
                      public RFBPacketHandler,
                      public platform::StreamDelegate,
                      public UpdateMovieImageProtocol {
 public:
  static constexpr double kStartedDrawingDelay = 2.5;
  // One stream event reads at most one buffer (kReadSize bytes) and handles at most this many
  // packets; the rest waits for a later turn of the run loop, so that timers, signals and
  // drawing get their turn while a server floods.
  static constexpr std::size_t kReadSize = 65535;
  static constexpr std::size_t kPacketBudgetPerEvent = 256;
  // The most pixels of the remote display that the session view shows (a taller display is cut
  // to it); the bound of a video picture too.
  static constexpr std::int64_t kMaxRemotePixels = 2097152;

  RFBConnection(std::string host, RFBViewProtocol* view,
                std::shared_ptr<platform::AudioSink> sink = platform::AudioSink::shared());
  // Ends the session (the delegate hears no reason when it had not ended) and closes the socket.
  ~RFBConnection() override;

  // Not owned; each clears itself before it goes.
  void setDelegate(RFBConnectionDelegate* delegate) { delegate_ = delegate; }
  RFBConnectionDelegate* delegate() const { return delegate_; }
  void setView(RFBViewProtocol* view) { rfbView_ = view; }
  EventFilter& eventFilter() { return eventFilter_; }
  bool isConnectionOpen() const { return isOpen_; }
  void setPauseAudio(bool pause) { audioPlayer_.setPauseAudio(pause); }
  bool pauseAudio() const { return audioPlayer_.pauseAudio(); }
  MovieDecoder* movieDecoder() const { return movieDecoder_.get(); }
  // The size in pixels at which the view shows the video's pictures: the decoder (this one and
  // any made later) converts them at that size.
  void setScreenSize(int width, int height);

  // Connects to the host on the port that `QuilmPortValue` names; what is already in the write
  // buffer (the session header) leaves when the socket first has space. Always true: a failure
  // shows as the stream's error.
  bool openConnectionReturningError();
  // Whether the watch for a server that stops sending runs (the delegate hears
  // serverWentSilent). It starts once the server both draws and streams video or sound: only
  // those flow without a pause, while a still framebuffer sends nothing at all.
  bool isWatchingServer() const { return silenceWatch_.isWatching(); }
  void writeData(std::span<const std::uint8_t> bytes);

  // Client messages.
  void mouseAtButtons(platform::Point location, std::uint32_t buttonMask) override;
  void sendKeyPressed(std::uint16_t character, bool pressed) override;
  void sendModifierPressed(std::uint32_t modifier, bool pressed) override;
  void sendPing() override;
  void sendTabKey() override;
  void sendEscapeKey() override;
  void sendDeleteKeyCode() override;
  void sendBackspaceKeyCode() override;
  void sendArrowKeyCode(std::uint32_t direction) override;
  void sendInsertKeyCode();
  void sendCmdOptEsc();
  void sendCommand(const std::string& text);
  // Also sets the remote area that pointer positions are held in (a positive width and height).
  void sendResizeWithXAndYAndWidthAndHeight(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

  // "p<streaming quality>-iphone".
  static std::string getMovieProfile();
  void setLatency();

  // Ends the session once; later calls change nothing.
  void terminateConnection(const std::string& reason) override;
  bool isTerminating() const override { return terminating_; }

  void updateMovieImage(std::shared_ptr<GeneratedImage> image) override;
  void streamHandleEvent(platform::Stream& stream, platform::StreamEvent event) override;

  // The reader chain's calls.
  void setDisplaySizeAndPixelFormat(int width, int height, const PixelFormat& format) override;
  void drawRectFromBuffer(const RFBRectangle& rect) override;

  // The packets' channels.
  void drawBytesReceived(std::span<const std::uint8_t> piece) override { offerBytes(piece.data(), piece.size()); }
  void audioReceived(std::span<const std::uint8_t> piece) override;
  void commandReceived(const std::string& text) override;
  void videoReceived(std::span<const std::uint8_t> piece) override;
  void packetError() override { terminateConnection(RFBEndReason::kPacketError); }
  bool stopsReading() const override { return terminating_; }

 protected:
  void serverInitReceived() override;

 private:
  void terminate(const std::optional<std::string>& reason);
  void stopMovieDecoder();
  void readData();
  // Hands `bytes` to the demultiplexer within the event's packet budget; keeps what the budget
  // leaves for a later turn. Answers whether reading goes on in this event.
  bool feedWithin(std::span<const std::uint8_t> bytes, std::size_t& packets);
  void continueReadingLater();
  bool videoUnitReceived(DataBlock unit);
  // A gate that hands the video channel's units to videoUnitReceived.
  AccessUnitGate videoGate();
  void writeDataNow();
  // Tells the delegate once that the server draws.
  void startedDrawingNow();
  void mediaReceived();
  void watchServer();

  RFBViewProtocol* rfbView_;
  RFBConnectionDelegate* delegate_ = nullptr;
  EventFilter eventFilter_;
  bool terminating_ = false;
  // The last pointer message sent: an equal one is not sent again.
  platform::Data lastPointerMessage_;
  // The remote area of the last resize message; pointer positions are held inside it.
  platform::Size remoteArea_{RFBClientMessage::kDefaultRemoteSide, RFBClientMessage::kDefaultRemoteSide};
  std::string host_;
  bool isOpen_ = false;
  WriteBuffer writeData_;
  std::shared_ptr<platform::InputStream> inputStream_;
  std::shared_ptr<platform::OutputStream> outputStream_;
  // Until the server's init message or the first rectangle: an end is a failure to connect.
  bool firstDraw_ = true;
  bool drawingStarted_ = false;
  bool streamsMedia_ = false;
  RFBPacketDemultiplexer demultiplexer_;
  std::array<std::uint8_t, kReadSize> readBuffer_{};
  // Bytes read but not yet handled when an event's packet budget ran out.
  std::vector<std::uint8_t> unhandled_;
  bool continuationPending_ = false;
  std::shared_ptr<MovieDecoder> movieDecoder_;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  // The video channel cut into whole access units for the decoder; reset with the decoder.
  AccessUnitGate videoUnits_ = videoGate();
  RFBAudioPlayer audioPlayer_;
  platform::TimerHandle startedDrawingTimer_;
  ServerSilenceWatch silenceWatch_;
  platform::ObserverToken qualityObserver_;
};

}  // namespace tandor
