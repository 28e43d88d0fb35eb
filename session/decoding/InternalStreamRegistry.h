#pragma once
// The live stream objects that "internal:" URLs may name. A URL carries a handle from this
// registry, never a memory address: a handle that was never given out, or whose object is
// gone, reads as an empty stream.
#include <memory>
#include <string>

#include "session/decoding/QMStreamProtocol.h"

namespace tandor {

class InternalStreamRegistry {
 public:
  InternalStreamRegistry() = delete;

  // Registers `stream` and answers its handle (positive, never reused within the process).
  static long add(std::weak_ptr<QMStreamProtocol> stream);
  static void remove(long handle);
  // The object of `handle`, kept alive by the answer; empty when unknown or gone.
  static std::shared_ptr<QMStreamProtocol> find(long handle);
  // "internal:" followed by the handle in decimal.
  static std::string urlFor(long handle);
};

// Keeps a stream registered for as long as it lives.
class InternalStreamRegistration {
 public:
  explicit InternalStreamRegistration(std::weak_ptr<QMStreamProtocol> stream)
      : handle_(InternalStreamRegistry::add(std::move(stream))) {}
  ~InternalStreamRegistration() { InternalStreamRegistry::remove(handle_); }
  InternalStreamRegistration(const InternalStreamRegistration&) = delete;
  InternalStreamRegistration& operator=(const InternalStreamRegistration&) = delete;

  long handle() const { return handle_; }
  std::string url() const { return InternalStreamRegistry::urlFor(handle_); }

 private:
  long handle_;
};

}  // namespace tandor
