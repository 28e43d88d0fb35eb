/*
 * Prepares a payload for a receiver that holds the certificate's private key.
 * setupPayloadEncryption makes a fresh AES key for each call and returns it twice: wrapped with
 * RSA for the receiver, and inside a cipher for the caller. packIntoBlocks gives a payload the
 * whole-block form that the cipher's encrypt accepts. OpenSSL failures come back as nullopt or as
 * an error text, not as exceptions.
 */
#include "common/PayloadEncryption.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>

#include "platform/foundation/Base64.h"
#include "platform/foundation/Files.h"

namespace tandor {
namespace {
// Lets unique_ptr release OpenSSL objects through their own free functions, so every early return
// below cleans up.
template <typename T, void (*Free)(T*)>
struct OpenSslDeleter {
  void operator()(T* p) const { Free(p); }
};
using X509Handle = std::unique_ptr<X509, OpenSslDeleter<X509, X509_free>>;
using KeyHandle = std::unique_ptr<EVP_PKEY, OpenSslDeleter<EVP_PKEY, EVP_PKEY_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, OpenSslDeleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, OpenSslDeleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;

// The cipher stays null, which is how a caller tells a failed set-up from a good one.
EncryptionSetup failure(std::string error) {
  EncryptionSetup setup;
  setup.error = std::move(error);
  return setup;
}

std::optional<platform::Data> rsaEncrypt(EVP_PKEY* key, const AesEcbEncryptor::Key& plain) {
  KeyContext context(EVP_PKEY_CTX_new(key, nullptr));
  size_t length = 0;
  // With a null output the last call only reports the largest size the result can have; the second
  // call below encrypts and sets the real length.
  if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
      EVP_PKEY_encrypt(context.get(), nullptr, &length, plain.data(), plain.size()) != 1) {
    return std::nullopt;
  }
  platform::Data out(length);
  if (EVP_PKEY_encrypt(context.get(), out.data(), &length, plain.data(), plain.size()) != 1) return std::nullopt;
  out.resize(length);
  return out;
}
}  // namespace

std::optional<platform::Data> AesEcbEncryptor::encrypt(const platform::Data& blocks) const {
  if (blocks.size() % kAesBlockSize != 0) return std::nullopt;
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key_.data(), nullptr) != 1) {
    return std::nullopt;
  }
  // Without this OpenSSL would append a padding block of its own, turning 32 bytes into 48. The
  // length byte of each block already tells the payload from its filling.
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  platform::Data out(blocks.size() + kAesBlockSize);
  int written = 0, last = 0;
  if (EVP_EncryptUpdate(context.get(), out.data(), &written, blocks.data(), static_cast<int>(blocks.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out.data() + written, &last) != 1) {
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(written + last));
  return out;
}

EncryptionSetup setupPayloadEncryption(const std::filesystem::path& certificate) {
  auto der = certificate.empty() ? std::nullopt : platform::readFile(certificate);
  if (!der) return failure("The encryption certificate is missing");
  // d2i_X509 moves the pointer it is given past the bytes it parsed, so it gets a separate
  // variable.
  const unsigned char* cursor = der->data();
  X509Handle x509(d2i_X509(nullptr, &cursor, static_cast<long>(der->size())));
  if (!x509) return failure("The encryption certificate is not a DER X.509 certificate");
  // X509_get_pubkey hands over a reference of its own, which KeyHandle must free apart from the
  // certificate.
  KeyHandle key(X509_get_pubkey(x509.get()));
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) {
    return failure("The encryption certificate holds no RSA public key");
  }

  AesEcbEncryptor::Key aesKey;
  if (RAND_bytes(aesKey.data(), static_cast<int>(aesKey.size())) != 1) return failure("No random bytes");
  auto wrapped = rsaEncrypt(key.get(), aesKey);
  if (!wrapped) return failure("The key could not be encrypted with the certificate");

  EncryptionSetup setup;
  setup.wrappedKey = platform::base64::encode(*wrapped);
  setup.cipher = std::make_unique<AesEcbEncryptor>(aesKey);
  return setup;
}

// For 20 bytes this gives two blocks: 15 and the first 15 bytes, then 5, the last 5 bytes and 10
// zeros. An empty payload gives no blocks.
platform::Data packIntoBlocks(const platform::Data& payload) {
  platform::Data blocks;
  blocks.reserve((payload.size() / kPayloadBytesPerBlock + 1) * kAesBlockSize);
  for (size_t offset = 0; offset < payload.size(); offset += kPayloadBytesPerBlock) {
    size_t count = std::min(kPayloadBytesPerBlock, payload.size() - offset);
    blocks.push_back(static_cast<std::uint8_t>(count));
    blocks.insert(blocks.end(), payload.begin() + static_cast<long>(offset),
                  payload.begin() + static_cast<long>(offset + count));
    blocks.resize(blocks.size() + (kPayloadBytesPerBlock - count), 0);
  }
  return blocks;
}

}  // namespace tandor
