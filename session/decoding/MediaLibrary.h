#pragma once
// The media library's process-wide set-up: done once, before any decoder opens an input.
// Every format and codec is available without registration in this library version, and the
// "internal" input is a custom read-only I/O context (InternalInput), so what remains is the
// network support and the library's log level.
namespace tandor {

class MediaLibrary {
 public:
  MediaLibrary() = delete;
  // Safe to call from any thread, any number of times; the work is done once.
  static void setup();
};

}  // namespace tandor
