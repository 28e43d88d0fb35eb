#pragma once
// A throw-away key and self-signed certificate for a loopback TLS server in tests.
#include <openssl/ssl.h>

namespace testsupport {

// Makes a new P-256 key and a certificate for "127.0.0.1" signed by itself, valid for a day,
// and installs both in `context`. Answers false when OpenSSL refuses.
bool useSelfSignedCertificate(SSL_CTX* context);

}  // namespace testsupport
