#pragma once
// The SHA-256 digest of a file's bytes, which names the exact input a result
// was made from (OpenSSL's libcrypto computes it).
#include <string>
#include <string_view>

namespace tolvan::app {

// The digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace tolvan::app
