/*
 * Builds a text from a file's MD5 digest and its size. The size is read first, so an empty or
 * missing file is given up before it is opened, and then the contents are streamed through the
 * digest.
 */
#include "common/FileHash.h"

#include <openssl/evp.h>

#include <cstdint>
#include <fstream>
#include <memory>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Text.h"

namespace tandor {
namespace {
struct DigestContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
}  // namespace

std::optional<std::string> fileSizeText(std::uintmax_t size) {
  if (size == 0) return std::nullopt;
  // Sizes from 2^31 on can turn negative: 3000000000 gives "-1294967296", and 2^32 gives "0".
  auto lowBits = static_cast<std::int32_t>(static_cast<std::uint32_t>(size & 0xFFFFFFFFu));
  return platform::text::format("%i", lowBits);
}

std::string md5HashWithFileSize(const std::filesystem::path& path) {
  std::error_code error;
  auto sizeText = fileSizeText(std::filesystem::file_size(path, error));
  // A failed size query still yields a number, so the error code has to be checked besides the
  // text.
  if (error || !sizeText) return {};

  std::ifstream input(path, std::ios::binary);
  std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
  if (!input || !context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return {};
  char piece[1024];
  while (input) {
    input.read(piece, sizeof piece);
    // The last read usually falls short and ends the loop, yet its bytes count; gcount says how
    // many.
    if (input.gcount() > 0) EVP_DigestUpdate(context.get(), piece, static_cast<size_t>(input.gcount()));
  }
  if (input.bad()) return {};
  platform::Data digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return {};
  // The buffer has room for the longest digest; only MD5's 16 bytes may be encoded.
  digest.resize(length);
  return platform::base64::encode(digest) + *sizeText;
}

}  // namespace tandor
