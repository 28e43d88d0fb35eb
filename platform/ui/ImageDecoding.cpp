/*
 * Turns encoded pictures into rows of RGBA bytes, four to a pixel, without padding and with
 * colours not premultiplied by alpha. decodeImage picks the decoder by the first bytes, and the
 * size is checked against the limit before the large allocations. Cairo reads PNG, TurboJPEG reads
 * JPEG and FFmpeg reads GIF; each decoder function converts its library's layout to the common
 * one. Failure at any step leaves the image empty, and the library's objects are released on that
 * path as well.
 */
#include "platform/ui/ImageDecoding.h"

#include <cairo.h>
#include <turbojpeg.h>

#include <cstring>

#include "platform/ui/Image.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace platform {
namespace {
// Multiplying as doubles keeps large sides from overflowing an int. Zero or negative sides are
// refused too.
bool fitsDecoding(double width, double height) {
  return width > 0 && height > 0 && width * height <= static_cast<double>(kMaxDecodedImagePixels);
}

// The place reached in the encoded bytes, kept between Cairo's calls of readBytes. It refers to
// the caller's data, which must outlive the decoding.
struct ByteReader {
  const Data& bytes;
  std::size_t at = 0;
};

cairo_status_t readBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* reader = static_cast<ByteReader*>(closure);
  // at never passes the end, so the subtraction cannot wrap around. A request for more than is
  // left fails as a whole, which makes Cairo give up on a file cut short.
  if (reader->bytes.size() - reader->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, reader->bytes.data() + reader->at, length);
  reader->at += length;
  return CAIRO_STATUS_SUCCESS;
}

RGBAImage decodePNG(const Data& bytes) {
  ByteReader reader{bytes};
  // Cairo returns a surface object even on failure, with the error in its status, so it can be
  // queried and must be destroyed either way.
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readBytes, &reader);
  RGBAImage image;
  cairo_format_t format = cairo_image_surface_get_format(surface);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24)) {
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::uint8_t* out = image.pixels.data();
    for (int y = 0; y < image.height; ++y) {
      // The stride is in bytes and may be larger than width * 4, so the row's address is worked
      // out on the byte pointer before the cast.
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < image.width; ++x, out += 4) {
        // Cairo keeps colours premultiplied; an opaque (RGB24) image has no alpha byte.
        std::uint32_t p = row[x], a = format == CAIRO_FORMAT_ARGB32 ? p >> 24 : 0xFF;
        // Undoes the premultiplication, with a / 2 added to round to nearest: a stored 64 at alpha
        // 128 gives (16320 + 64) / 128 = 128. A fully transparent pixel has no colour to recover
        // and becomes 0, which also avoids dividing by zero.
        auto unpremultiply = [a](std::uint32_t c) { return static_cast<std::uint8_t>(a ? (c * 255 + a / 2) / a : 0); };
        out[0] = unpremultiply(p >> 16 & 0xFF);
        out[1] = unpremultiply(p >> 8 & 0xFF);
        out[2] = unpremultiply(p & 0xFF);
        out[3] = static_cast<std::uint8_t>(a);
      }
    }
  }
  cairo_surface_destroy(surface);
  return image;
}

// Reads the header first, because the buffer is sized from it and the limit has to be checked
// before allocating. The pixels go into a local buffer that is moved into the image only on
// success, so a failed decode leaves nothing half filled.
RGBAImage decodeJPEG(const Data& bytes) {
  RGBAImage image;
  tjhandle decoder = tjInitDecompress();
  if (!decoder) return image;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  auto* source = const_cast<unsigned char*>(bytes.data());
  auto size = static_cast<unsigned long>(bytes.size());
  if (tjDecompressHeader3(decoder, source, size, &width, &height, &subsampling, &colorspace) == 0 &&
      fitsDecoding(width, height)) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    // A truncated body is an error, not a half-grey picture.
    if (tjDecompress2(decoder, source, size, pixels.data(), width, width * 4, height, TJPF_RGBA,
                      TJFLAG_STOPONWARNING) == 0) {
      image = {width, height, std::move(pixels)};
    }
  }
  tjDestroy(decoder);
  return image;
}
// The first frame of a GIF: the whole file goes to FFmpeg's GIF decoder as one packet, which
// reads the header and the screen's colours, then the first image.
RGBAImage decodeGIF(const Data& bytes) {
  RGBAImage image;
  const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_GIF);
  AVCodecContext* context = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // The checks run in order and stop at the first failure, so a null object is never used.
  // av_new_packet also allocates the zeroed padding that FFmpeg's decoders need after the data,
  // which is why the bytes are copied into a packet.
  if (context && packet && frame && avcodec_open2(context, decoder, nullptr) == 0 &&
      av_new_packet(packet, static_cast<int>(bytes.size())) == 0) {
    std::memcpy(packet->data, bytes.data(), bytes.size());
    // One frame is received and the rest of an animation is left. The pixel format is checked
    // because the loop below reads each pixel as one 32-bit word.
    if (avcodec_send_packet(context, packet) == 0 && avcodec_receive_frame(context, frame) == 0 &&
        frame->format == AV_PIX_FMT_RGB32 && frame->width > 0 && frame->height > 0) {
      image.width = frame->width;
      image.height = frame->height;
      image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
      std::uint8_t* out = image.pixels.data();
      for (int y = 0; y < image.height; ++y) {
        // linesize is the distance between rows in bytes and can exceed width * 4, while the
        // output has no gaps.
        const auto* row = reinterpret_cast<const std::uint32_t*>(frame->data[0] +
                                                                 static_cast<std::ptrdiff_t>(y) * frame->linesize[0]);
        for (int x = 0; x < image.width; ++x, out += 4) {
          // Native-endian ARGB, not premultiplied.
          std::uint32_t p = row[x];
          out[0] = static_cast<std::uint8_t>(p >> 16);
          out[1] = static_cast<std::uint8_t>(p >> 8);
          out[2] = static_cast<std::uint8_t>(p);
          out[3] = static_cast<std::uint8_t>(p >> 24);
        }
      }
    }
  }
  // These calls accept null, so they clean up whichever of the objects were made.
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  return image;
}
}  // namespace

RGBAImage decodeImage(const Data& bytes) {
  // The JPEG decoder's own header reading is trusted for its size; the PNG and GIF decoders
  // allocate from the header's size (a GIF's screen) before reading anything else.
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return decodeJPEG(bytes);
  // Besides the size limit, this checks the whole PNG or GIF signature, so the few bytes compared
  // below are enough to tell the two apart.
  auto size = Image::pixelSize(bytes);
  if (!size || !fitsDecoding(size->width, size->height)) return {};
  if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P') return decodePNG(bytes);
  if (bytes.size() >= 6 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F') return decodeGIF(bytes);
  return {};
}

}  // namespace platform
