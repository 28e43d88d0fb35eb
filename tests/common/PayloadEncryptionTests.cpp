/*
 * Checks payload encryption from the certificate to the encrypted blocks. The main test makes its
 * own RSA pair and certificate, plants the certificate in a temporary resources folder, encrypts,
 * then recovers the AES key with the private half and decrypts the blocks for comparison. The
 * resources folder is application-wide state, so the fixture redirects it on request and puts the
 * shipped one back after each test. The other tests cover the shipped certificate, the block
 * packing by size and the failure without a usable certificate.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "common/CommonUtils.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "tests/support/TempHome.h"

using namespace tandor;
using platform::Data;

namespace {
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using KeyHandle = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;

// A key pair and a self-signed certificate for it in DER, so that the test can unwrap keys.
struct TestCertificate {
  KeyHandle key{EVP_RSA_gen(2048)};
  Data der;

  TestCertificate() {
    std::unique_ptr<X509, Deleter<X509, X509_free>> x509(X509_new());
    // The field counts from zero, so 2 means X.509 version 3.
    X509_set_version(x509.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), 3600);
    X509_NAME* name = X509_get_subject_name(x509.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test"), -1, -1, 0);
    X509_set_issuer_name(x509.get(), name);
    X509_set_pubkey(x509.get(), key.get());
    // Signing comes last because the signature covers the fields set above; changing one
    // afterwards would invalidate it.
    X509_sign(x509.get(), key.get(), EVP_sha256());
    // A null pointer makes i2d_X509 allocate the buffer, which the caller must release with
    // OPENSSL_free.
    unsigned char* out = nullptr;
    int length = i2d_X509(x509.get(), &out);
    der.assign(out, out + length);
    OPENSSL_free(out);
  }

  Data unwrap(const Data& wrapped) const {
    std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>> context(
        EVP_PKEY_CTX_new(key.get(), nullptr));
    EVP_PKEY_decrypt_init(context.get());
    EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING);
    // Leaves room for the 256-byte modulus of a 2048-bit key; the call lowers length to the real
    // size, 16 for an AES-128 key.
    size_t length = 512;
    Data plain(length);
    if (EVP_PKEY_decrypt(context.get(), plain.data(), &length, wrapped.data(), wrapped.size()) != 1) return {};
    plain.resize(length);
    return plain;
  }
};

Data aesEcbDecrypt(const Data& key, const Data& encrypted) {
  std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>> context(EVP_CIPHER_CTX_new());
  EVP_DecryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
  // The last block is filled up with zeros, not PKCS#7 padding; with padding left on, the final
  // step would reject a plaintext that ends in zero.
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  Data plain(encrypted.size() + 16);
  int written = 0, last = 0;
  EVP_DecryptUpdate(context.get(), plain.data(), &written, encrypted.data(), static_cast<int>(encrypted.size()));
  EVP_DecryptFinal_ex(context.get(), plain.data() + written, &last);
  plain.resize(static_cast<size_t>(written + last));
  return plain;
}
}  // namespace

class PayloadEncryptionTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::AppFolders::setResources(shippedResources); }
  // Makes a resources folder holding `certificate` (or no certificate) the application's.
  void useResources(const std::optional<Data>& certificate) {
    auto folder = home.path() / "resources";
    std::filesystem::create_directories(folder);
    if (certificate) {
      // On failure ASSERT_TRUE leaves only this helper, so the test itself would go on with the
      // previous resources folder.
      ASSERT_TRUE(platform::writeFileAtomically(
          folder / (std::string(kEncryptionCertificateName) + "." + kEncryptionCertificateType), *certificate));
    }
    platform::AppFolders::setResources(folder);
  }

  testsupport::TempHome home;
  std::filesystem::path shippedResources = platform::AppFolders::resources();
};

TEST_F(PayloadEncryptionTest, ShippedCertificateWrapsA2048BitKey) {
  auto setup = CommonUtils::setupEncryptionReturningWrappedKeyAndCipher();
  ASSERT_TRUE(setup.cipher) << setup.error;
  auto wrapped = CommonUtils::decodeBase64WithString(setup.wrappedKey);
  ASSERT_TRUE(wrapped);
  // RSA output is as long as the modulus: 2048 / 8 = 256 bytes.
  EXPECT_EQ(wrapped->size(), 256u);
}

TEST_F(PayloadEncryptionTest, PayloadTravelsInLengthPrefixedBlocksUnderTheWrappedKey) {
  TestCertificate certificate;
  useResources(certificate.der);
  Data payload(20);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(0xA0 + i);

  std::string wrappedKey;
  auto encrypted = CommonUtils::encryptDataReturningWrappedKey(payload, wrappedKey);
  ASSERT_TRUE(encrypted);
  ASSERT_EQ(encrypted->size(), 32u);
  auto wrapped = CommonUtils::decodeBase64WithString(wrappedKey);
  ASSERT_TRUE(wrapped);
  Data key = certificate.unwrap(*wrapped);
  ASSERT_EQ(key.size(), 16u);

  Data expected;
  // Each 16-byte block is a length byte and up to 15 payload bytes. The 20 bytes split into 15 and
  // 5, which makes 1 + 15 + 1 + 5 = 22 bytes, then zeros up to 32.
  expected.push_back(15);
  expected.insert(expected.end(), payload.begin(), payload.begin() + 15);
  expected.push_back(5);
  expected.insert(expected.end(), payload.begin() + 15, payload.end());
  expected.resize(32, 0);
  EXPECT_EQ(aesEcbDecrypt(key, *encrypted), expected);

  // Each call makes a new key.
  std::string secondKey;
  ASSERT_TRUE(CommonUtils::encryptDataReturningWrappedKey(payload, secondKey));
  EXPECT_NE(certificate.unwrap(*CommonUtils::decodeBase64WithString(secondKey)), key);
}

TEST_F(PayloadEncryptionTest, BlockPackingByPayloadSize) {
  // The packed size is the payload divided by 15, rounded up, times 16: 16 bytes need two blocks
  // (32), 31 need three (48), and an empty payload needs none.
  const std::pair<size_t, size_t> sizes[] = {{0, 0}, {1, 16}, {15, 16}, {16, 32}, {30, 32}, {31, 48}};
  for (const auto& [payload, blocks] : sizes) EXPECT_EQ(packIntoBlocks(Data(payload, 7)).size(), blocks) << payload;
}

TEST_F(PayloadEncryptionTest, MissingOrUnusableCertificateAnswersAnError) {
  std::string wrappedKey = "untouched";
  // The missing certificate has to be tried first, because useResources writes to the same folder
  // and does not remove an earlier file.
  useResources(std::nullopt);
  auto setup = CommonUtils::setupEncryptionReturningWrappedKeyAndCipher();
  EXPECT_FALSE(setup.cipher);
  EXPECT_FALSE(setup.error.empty());
  EXPECT_EQ(CommonUtils::encryptDataReturningWrappedKey(Data{1, 2, 3}, wrappedKey), std::nullopt);
  // A failed call must leave the caller's key string as it was.
  EXPECT_EQ(wrappedKey, "untouched");

  useResources(Data{'n', 'o', 't', ' ', 'D', 'E', 'R'});
  setup = CommonUtils::setupEncryptionReturningWrappedKeyAndCipher();
  EXPECT_FALSE(setup.cipher);
  EXPECT_FALSE(setup.error.empty());
}
