#!/usr/bin/env bash
# Makes encryption_certificate.der: a self-signed X.509 certificate (DER) with a 2048-bit RSA key,
# whose public key wraps the keys of encrypted payloads. The private key is written to the path
# given as the first argument (default: thrown away), since only the receiving server holds it.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
key="${1:-}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=tandor payload encryption" \
  -keyout "$scratch/key.pem" -outform DER -out "$here/encryption_certificate.der" 2>/dev/null
if [ -n "$key" ]; then cp "$scratch/key.pem" "$key"; fi
