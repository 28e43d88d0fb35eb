#pragma once
// Encryption of a payload for a server that holds a certificate's private key: a random
// AES-128 key encrypts the payload in ECB mode, and travels wrapped with the certificate's RSA
// public key (PKCS#1 v1.5), base64-encoded.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace tandor {

inline constexpr size_t kAesBlockSize = 16;
// Payload bytes per block: the first byte of each block holds the count.
inline constexpr size_t kPayloadBytesPerBlock = kAesBlockSize - 1;

class AesEcbEncryptor {
 public:
  using Key = std::array<std::uint8_t, 16>;
  explicit AesEcbEncryptor(const Key& key) : key_(key) {}

  // Encrypts whole 16-byte blocks; nullopt when the size is not a multiple of 16.
  std::optional<platform::Data> encrypt(const platform::Data& blocks) const;

 private:
  Key key_;
};

struct EncryptionSetup {
  std::string wrappedKey;                   // base64 of the RSA-encrypted AES key
  std::unique_ptr<AesEcbEncryptor> cipher;  // null when the set-up failed
  std::string error;                        // why it failed
};

// Reads the DER certificate at `certificate`, takes its RSA public key, makes a random key and
// wraps it. A missing or unusable certificate answers an error.
EncryptionSetup setupPayloadEncryption(const std::filesystem::path& certificate);

// The payload cut into chunks of at most 15 bytes, each in one zero-filled 16-byte block that
// starts with the chunk's length.
platform::Data packIntoBlocks(const platform::Data& payload);

}  // namespace tandor
