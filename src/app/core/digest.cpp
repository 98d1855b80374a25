/*
 * Hashes a byte string with OpenSSL and spells the result in hexadecimal, throwing if the call
 * fails or the length is not 32 bytes.
 */
#include "app/core/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tolvan::app {

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length != 32)
    throw std::runtime_error("the SHA-256 digest of an input could not be computed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first: byte 0xA7 becomes "a7".
    s += kHex[digest[i] >> 4];
    s += kHex[digest[i] & 15];
  }
  return s;
}

}  // namespace tolvan::app
