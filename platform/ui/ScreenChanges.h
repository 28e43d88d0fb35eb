#pragma once
// Tells whoever shows the screen (the desktop window) that what it shows changed: a view marked
// for redrawing, an alert or action sheet coming or going, the keyboard, the status bar. The
// window then draws a new picture instead of looking for changes at every frame, and costs
// nothing while nothing changes. Main thread only.
#include <functional>

namespace platform::screenChanges {

void changed();
// The one listener (an empty function: none).
void setListener(std::function<void()> listener);

}  // namespace platform::screenChanges
