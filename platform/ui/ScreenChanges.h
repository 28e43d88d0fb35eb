#pragma once
// Tells whoever shows the screen (the desktop window) that what it shows changed: a view marked
// for redrawing, an alert or action sheet coming or going, the keyboard, the status bar. The
// window then draws a new picture instead of looking for changes at every frame, and costs
// nothing while nothing changes. Others that follow what the screen shows (a web view, whether
// its page is seen) watch the same changes. Main thread only.
#include <functional>

#include "platform/foundation/NotificationCenter.h"

namespace platform::screenChanges {

void changed();
// The one listener (an empty function: none).
void setListener(std::function<void()> listener);
// Each change is also told to `watcher`, after the listener, for as long as the token lives.
// Some changes are told just before they are made (a view about to leave its superview): a
// watcher that looks at the views looks on the next turn of the run loop.
[[nodiscard]] ObserverToken watch(std::function<void()> watcher);

}  // namespace platform::screenChanges
