#pragma once
// Every pointer, key and keep-alive input of the framebuffer engine passes through here on its
// way to the connection. Events wait in a queue that every input operation flushes (a ping
// waits for the next flush); on the way small pointer moves are coalesced (under 3 pixels they
// wait 0.05 s for a newer one, at most 10 in a row), a press less than 5 pixels from the last
// sent position in both axes is snapped to it, and only real changes of the buttons, keys and
// modifiers down are sent. When the session ends the releases still owed are made up.
//
// Positions are in remote pixels. Main thread only.
#include <cstdint>
#include <deque>
#include <set>
#include <string>

#include "platform/foundation/TimerHandle.h"
#include "platform/ui/Geometry.h"
#include "session/framebuffer/input/QueuedEvent.h"

namespace platform {
class View;
}

namespace tandor {

class RFBInputTarget;

class EventFilter {
 public:
  static constexpr double kMouseMoveDelay = 0.05;
  static constexpr int kMaxDeferredMoves = 10;

  EventFilter() = default;
  EventFilter(const EventFilter&) = delete;
  EventFilter& operator=(const EventFilter&) = delete;

  // Not owned; the connection clears it before it goes.
  void setConnection(RFBInputTarget* connection) { connection_ = connection; }
  RFBInputTarget* connection() const { return connection_; }
  // The scroller view the input comes from (not owned; recorded only).
  void setView(platform::View* view) { view_ = view; }
  platform::View* view() const { return view_; }

  // Pointer: button 1, button 3, the wheel (buttons 4 up, 5 down, 6 left, 7 right: a press and
  // a release each) and moves.
  void mouseDown(platform::Point p) { queueMouse(true, 1, p); }
  void mouseUp(platform::Point p) { queueMouse(false, 1, p); }
  void rightMouseDown(platform::Point p) { queueMouse(true, 3, p); }
  void rightMouseUp(platform::Point p) { queueMouse(false, 3, p); }
  void scrollUpwards(platform::Point p) { wheel(4, p); }
  void scrollDownwards(platform::Point p) { wheel(5, p); }
  void scrollLeft(platform::Point p) { wheel(6, p); }
  void scrollRight(platform::Point p) { wheel(7, p); }
  void mouseMoved(platform::Point p);

  // Keys: each UTF-16 unit of the text down and up (a line feed as a carriage return).
  void keyTyped(const std::string& utf8);
  void sendActionKeyPressed(std::int32_t code, bool pressed);
  void tabKeyTyped() { queueAndFlush(QueuedEvent::simple(QueuedEvent::Type::Tab)); }
  void escKeyTyped() { queueAndFlush(QueuedEvent::simple(QueuedEvent::Type::Esc)); }
  void delKeyTyped() { queueAndFlush(QueuedEvent::simple(QueuedEvent::Type::Delete)); }
  void backspaceKeyTyped() { queueAndFlush(QueuedEvent::simple(QueuedEvent::Type::Backspace)); }
  // 1 left, 2 up, 3 down, 4 right.
  void specialKeyTyped(std::uint32_t code) { queueAndFlush(QueuedEvent::simple(QueuedEvent::Type::SpecialKey, code)); }
  void flagsChanged(std::uint32_t flags);

  // Queues a keep-alive; it goes with the next flush.
  void ping() { pendingEvents_.push_back(QueuedEvent::simple(QueuedEvent::Type::Ping)); }

  void sendAllPendingQueueEntriesNow();
  void discardAllPendingQueueEntries() { pendingEvents_.clear(); }
  // Queues the releases of the buttons, keys and modifiers still down; the caller then sends
  // all pending events.
  void synthesizeRemainingEvents();

  std::uint32_t pressedButtons() const { return pressedButtons_; }
  std::uint32_t pressedModifiers() const { return pressedModifiers_; }

 private:
  void queueMouse(bool down, int button, platform::Point p);
  void wheel(int button, platform::Point p);
  void queueAndFlush(const QueuedEvent& event);
  void sendEvent(const QueuedEvent& event);
  void sendPointer(const QueuedEvent& event);
  void sendKey(const QueuedEvent& event);
  void sendModifier(const QueuedEvent& event);
  void sendUnpublishedMouseMove();
  void clearUnpublishedMouseMove();

  RFBInputTarget* connection_ = nullptr;
  platform::View* view_ = nullptr;
  std::deque<QueuedEvent> pendingEvents_;
  std::uint32_t queuedModifiers_ = 0;
  std::set<std::uint16_t> pressedKeys_;
  std::uint32_t pressedButtons_ = 0;
  std::uint32_t pressedModifiers_ = 0;
  platform::TimerHandle mouseTimer_;
  platform::Point lastMousePoint_{-1, -1};
  platform::Point lastSentMousePoint_{0, 0};
  bool unsentMouseMoveExists_ = false;
  int deferredSmallMoves_ = 0;
};

}  // namespace tandor
