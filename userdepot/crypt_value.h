// The encryption of stored values: RC4 keyed with the MD5 of the store's pass
// phrase, as the platform's default provider derives it.
#pragma once

#include <string>

#include "com/types.h"

// The pass phrase: the environment variable CTI_USERDEPOT_PASSPHRASE when it
// is set and not empty, else the deployed value. Values stay readable only
// with the pass phrase they were stored with.
std::string StorePassPhrase();

// Runs the bytes through the key stream (RC4 both encrypts and decrypts).
// False with the provider's error code when the provider fails; *bytes is
// then left as it was. `operation` names the caller in the debugger line
// written on failure.
bool CryptValue(const std::string& pass_phrase, const char* operation, std::string* bytes, DWORD* error);
