#pragma once
// An image: its name (for resources), its size in pixels read from a PNG, GIF or JPEG header,
// and its pixels (PNG, JPEG and a GIF's first frame), decoded when they are first drawn. Main
// thread only.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/RGBAImage.h"

namespace platform {

class Image {
 public:
  // A resource image by file name ("folder_24.png"), or nullptr when it is missing or unreadable.
  static std::shared_ptr<Image> named(const std::string& name);
  static std::shared_ptr<Image> withContentsOfFile(const std::filesystem::path& path);
  // PNG, GIF or JPEG bytes; nullptr for anything else or a header cut short.
  static std::shared_ptr<Image> withData(const Data& bytes);
  // The pixel size of PNG, GIF or JPEG bytes; nullopt for other bytes and for a picture of more
  // pixels than are ever decoded (kMaxDecodedImagePixels), which is no picture to show.
  static std::optional<Size> pixelSize(const Data& bytes);

  Size size() const { return size_; }
  // The same picture drawn stretched across a wider (or taller) rectangle: the `leftCap` points
  // at the left and the `topCap` points at the top keep their size, the column and row after
  // them stretch, the rest keeps its size. 0 for a cap stretches that direction as a whole.
  std::shared_ptr<Image> stretchableImageWithLeftCapWidthTopCapHeight(int leftCap, int topCap) const;
  // The picture's shape in one colour: every pixel takes `color`, keeping its own opacity (as a
  // bar draws its items' pictures in the item's colour).
  std::shared_ptr<Image> tinted(Color color) const;
  int leftCapWidth() const { return leftCap_; }
  int topCapHeight() const { return topCap_; }
  const std::string& name() const { return name_; }
  // The decoded pixels; empty when the bytes do not decode (logged once).
  const RGBAImage& pixels() const;

 private:
  Image(Size size, std::string name, Data bytes) : size_(size), name_(std::move(name)), bytes_(std::move(bytes)) {}
  Size size_;
  std::string name_;
  mutable Data bytes_;  // released once decoded
  mutable std::optional<RGBAImage> pixels_;
  int leftCap_ = 0;
  int topCap_ = 0;
};

}  // namespace platform
