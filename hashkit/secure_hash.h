// The login digest over the platform's cryptography provider.
#pragma once

#include <string>

#include "crypto/crypto.h"

// 0 to 9 give '0' to '9', 10 to 15 give 'a' to 'f'; anything else '!'.
char NibbleToHexChar(unsigned value);

// Creates the default key container of the default provider; true when done.
bool CreateDefaultKeySet();

// Stateless: calls on several threads at once are independent.
class CSecureHash {
 public:
  // The lower-case hexadecimal digest (CALG_MD5 or CALG_SHA1) of the text's
  // bytes; false when the provider fails.
  bool HashToHex(const std::string& text, ALG_ID algorithm, std::string* hex) const;
  // MD5 hex of nonce + ":" + SHA-1 hex of text: 32 lower-case hexadecimal
  // characters. An empty nonce throws std::invalid_argument.
  bool GetNonceHash(const std::string& text, const std::string& nonce, std::string* digest) const;
};
