#pragma once
// The body of a file response for the byte ranges asked for: the status, the head fields that
// describe the body, and the body as pieces in sending order (text, or a range of the file).
// One range is sent as it is; several as "multipart/byteranges", each part with its own type
// and range, between boundary lines.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/ByteRangeRequest.h"

namespace platform {

struct ResponsePiece {
  std::string text;  // sent when not empty; otherwise `length` bytes of the file from `offset`
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t size() const { return text.empty() ? length : text.size(); }
};

struct FileResponseBody {
  int status = 200;
  std::string contentType;
  std::string contentRange;  // empty: no Content-Range field
  std::uint64_t contentLength = 0;
  std::vector<ResponsePiece> pieces;
};

// `boundary` separates the parts of a multipart answer; it should not occur in the file.
FileResponseBody fileResponseBody(int status, const ByteRangeAnswer& ranges, std::uint64_t fileSize,
                                  const std::string& contentType, const std::string& boundary);

}  // namespace platform
