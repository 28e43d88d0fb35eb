/*
 * Turns the outcome of a byte range request into the status, head fields and list of pieces that
 * answer it. No file is read here: a piece carries either literal text or an offset and length.
 * The length is summed last, from the pieces themselves, so it matches in every branch.
 */
#include "platform/net/FileResponseBody.h"

namespace platform {
namespace {

// The last position is inclusive: first 0, length 500 of 1234 bytes gives "bytes 0-499/1234". A
// length of at least 1 is needed.
std::string rangeText(const ByteRange& range, std::uint64_t size) {
  return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.first + range.length - 1) + "/" +
         std::to_string(size);
}

}  // namespace

FileResponseBody fileResponseBody(int status, const ByteRangeAnswer& ranges, std::uint64_t fileSize,
                                  const std::string& contentType, const std::string& boundary) {
  using Kind = ByteRangeAnswer::Kind;
  FileResponseBody body;
  body.status = status;
  body.contentType = contentType;
  if (status != 200 || ranges.kind == Kind::Whole) {
    body.pieces.push_back({{}, 0, fileSize});
  } else if (ranges.kind == Kind::Unsatisfiable) {
    // No piece is added, so the content length stays 0.
    body.status = 416;
    body.contentRange = "bytes */" + std::to_string(fileSize);
  } else if (ranges.parts.size() == 1) {
    body.status = 206;
    body.contentRange = rangeText(ranges.parts.front(), fileSize);
    body.pieces.push_back({{}, ranges.parts.front().first, ranges.parts.front().length});
  } else {
    body.status = 206;
    body.contentType = "multipart/byteranges; boundary=" + boundary;
    for (const auto& part : ranges.parts) {
      body.pieces.push_back({"\r\n--" + boundary + "\r\nContent-Type: " + contentType +
                             "\r\nContent-Range: " + rangeText(part, fileSize) + "\r\n\r\n"});
      body.pieces.push_back({{}, part.first, part.length});
    }
    body.pieces.push_back({"\r\n--" + boundary + "--\r\n"});
  }
  for (const auto& piece : body.pieces) body.contentLength += piece.size();
  return body;
}

}  // namespace platform
