/*
 * Checks the login digest on two levels: CSecureHash directly, and the COM class created through
 * its ProgID. Expected values come from fixed vectors and from a second computation with the
 * Nettle library, which ExpectedDigest puts together from Sha1Hex and Md5Hex. Pairs supplies the
 * same inputs to both levels. The COM tests need HashKit to be registered, and one of them reads
 * the registry entries back.
 */
#include "hashkit/secure_hash.h"

#include <gtest/gtest.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "com/creation.h"
#include "com/errorinfo.h"
#include "com/support.h"
#include "hashkit/hashkit.h"
#include "registry/registry.h"
#include "text/wtext.h"

namespace {

using platform::com::BStr;
using platform::com::ComPtr;

// Takes the high half of a byte first, as HashToHex does: 0x4F becomes 4f.
std::string Hex(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 15]);
  }
  return out;
}

std::string Sha1Hex(const std::string& text) {
  sha1_ctx ctx;
  sha1_init(&ctx);
  sha1_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_digest(&ctx, sizeof digest, digest);
  return Hex(digest, sizeof digest);
}

std::string Md5Hex(const std::string& text) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, sizeof digest, digest);
  return Hex(digest, sizeof digest);
}

// The digest as the server computes it, from the UTF-8 bytes of the texts.
std::string ExpectedDigest(const std::string& password, const std::string& nonce) {
  return Md5Hex(nonce + ":" + Sha1Hex(password));
}

ComPtr<IKSSecureHash> NewHash() {
  ComPtr<IKSSecureHash> hash;
  // A non-fatal check, because GoogleTest's ASSERT macros can only be used in functions that
  // return void.
  EXPECT_EQ(hash.CreateInstance(HASHKIT_PROGID_KSSECUREHASH), S_OK);
  return hash;
}

struct Pair {
  std::wstring password;
  std::wstring nonce;
};

// The inputs include an empty password, letters outside ASCII, a character beyond the 16-bit range
// (U+1F511) and texts of 100000 and 5000 characters. Colons in a password cannot be confused with
// the separator, because the password enters the second hash as its SHA-1 text.
std::vector<Pair> Pairs() {
  return {
      {L"abc", L"12345"},
      {L"", L"98765"},  // an empty password still hashes
      {L"S3cret!", L"a1b2c3d4e5"},
      {L"pässwörd", L"42"},
      {L"日本語のパスワード \U0001F511", L"nonce-\u00e9"},
      {L"p@ss:w0rd:with:colons", L"0"},
      {std::wstring(100000, L'x'), std::wstring(5000, L'7')},
  };
}

TEST(NibbleToHexChar, Digits) {
  // The terminator makes a 17th element, so the loop stops before 16.
  const char expected[] = "0123456789abcdef";
  for (unsigned v = 0; v < 16; ++v) EXPECT_EQ(NibbleToHexChar(v), expected[v]) << v;
  // 16 is the first value outside the range and 0xFFFFFFFF the largest a 32-bit unsigned holds;
  // neither may reach the letter arithmetic.
  for (unsigned v : {16u, 17u, 255u, 0xFFFFFFFFu}) EXPECT_EQ(NibbleToHexChar(v), '!') << v;
}

TEST(SecureHash, HashToHexKnownVectors) {
  CSecureHash hash;
  std::string hex;
  ASSERT_TRUE(hash.HashToHex("abc", CALG_SHA1, &hex));
  EXPECT_EQ(hex, "a9993e364706816aba3e25717850c26c9cd0d89d");
  ASSERT_TRUE(hash.HashToHex("", CALG_SHA1, &hex));
  EXPECT_EQ(hex, "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  ASSERT_TRUE(hash.HashToHex("abc", CALG_MD5, &hex));
  EXPECT_EQ(hex, "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_FALSE(hash.HashToHex("abc", CALG_RC4, &hex)) << "not a hash algorithm";
}

TEST(SecureHash, NonceHashOfSeveralPairs) {
  CSecureHash hash;
  for (const Pair& p : Pairs()) {
    const std::string password = platform::WideToUtf8(p.password);
    const std::string nonce = platform::WideToUtf8(p.nonce);
    std::string digest;
    ASSERT_TRUE(hash.GetNonceHash(password, nonce, &digest)) << nonce;
    EXPECT_EQ(digest, ExpectedDigest(password, nonce)) << nonce;
    // An MD5 value has 16 bytes, and each gives two characters.
    EXPECT_EQ(digest.size(), 32u);
  }
  // The exception is thrown before the second hash, the only one that writes to the caller's
  // digest, so the old text must survive.
  std::string digest = "untouched";
  EXPECT_THROW(hash.GetNonceHash("abc", "", &digest), std::invalid_argument);
  EXPECT_EQ(digest, "untouched");
}

TEST(KSSecureHash, DigestOfSeveralPairs) {
  // Fixed vectors, made with another MD5/SHA-1 implementation.
  const struct {
    const wchar_t* password;
    const wchar_t* nonce;
    const wchar_t* digest;
  } known[] = {
      {L"abc", L"12345", L"c9e4a7e648f2b80f63fb7468209b3660"},
      {L"", L"98765", L"d902f89aeba0f4677ccb3ac95943ca40"},
      {L"S3cret!", L"a1b2c3d4e5", L"bdb0727cb0ff4e4d7598409e540ccf36"},
      {L"pässwörd", L"42", L"32ff921fb8a3baf7787e5ae54768c43b"},
  };
  ComPtr<IKSSecureHash> hash = NewHash();
  for (const auto& k : known) {
    BStr digest;
    ASSERT_EQ(hash->GetSecureHash(BStr(k.password).Get(), BStr(k.nonce).Get(), &digest), S_OK) << k.nonce;
    EXPECT_EQ(digest.Text(), k.digest) << k.nonce;
  }
  for (const Pair& p : Pairs()) {
    BStr digest;
    ASSERT_EQ(hash->GetSecureHash(BStr(p.password).Get(), BStr(p.nonce).Get(), &digest), S_OK);
    // The COM class hashes bytes in the ANSI code page and the expected value is made from UTF-8,
    // so the pairs with characters outside ASCII match only where that code page is UTF-8.
    EXPECT_EQ(platform::WideToUtf8(digest.Text()),
              ExpectedDigest(platform::WideToUtf8(p.password), platform::WideToUtf8(p.nonce)));
  }
}

TEST(KSSecureHash, TextOutsideTheCodePageIsHashedAsItsConversion) {
  // A lone surrogate converts to U+FFFD (EF BF BD in UTF-8).
  ComPtr<IKSSecureHash> hash = NewHash();
  // 0xD800 opens a surrogate pair, but the b after it cannot close it.
  const wchar_t text[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  BStr digest;
  ASSERT_EQ(hash->GetSecureHash(BStr(text).Get(), BStr(L"777").Get(), &digest), S_OK);
  // The literal is split before the b, which is itself a hexadecimal digit and would otherwise be
  // read as part of the escape for BD.
  EXPECT_EQ(platform::WideToUtf8(digest.Text()), ExpectedDigest("a\xEF\xBF\xBD"
                                                                "b",
                                                                "777"));
}

TEST(KSSecureHash, ArgumentErrors) {
  ComPtr<IKSSecureHash> hash = NewHash();
  BStr untouched(L"untouched");
  // This pointer borrows the string that untouched owns. Comparing the two below shows that a
  // failed call neither replaced nor cleared it.
  BSTR out = untouched.Get();
  EXPECT_EQ(hash->GetSecureHash(nullptr, BStr(L"123").Get(), &out), E_INVALIDARG);
  // With both pointers missing, the text is checked first, so E_INVALIDARG wins over E_POINTER.
  EXPECT_EQ(hash->GetSecureHash(nullptr, BStr(L"123").Get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(hash->GetSecureHash(BStr(L"abc").Get(), BStr(L"123").Get(), nullptr), E_POINTER);
  EXPECT_EQ(hash->GetSecureHash(BStr(L"abc").Get(), nullptr, &out), E_FAIL) << "a null nonce counts as empty";
  EXPECT_EQ(out, untouched.Get());

  EXPECT_EQ(hash->GetSecureHash(BStr(L"abc").Get(), BStr(L"").Get(), &out), E_FAIL);
  EXPECT_EQ(out, untouched.Get());
  // The exception's text travels in the COM error object of the calling thread. GetErrorInfo hands
  // over a reference and clears the thread's entry, so it can be fetched only once and has to be
  // released here.
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BStr description;
  info->GetDescription(&description);
  info->Release();
  EXPECT_EQ(description.Text(), L"Nonce key required for secured hashing");

  // An empty password is not an error.
  BStr digest;
  EXPECT_EQ(hash->GetSecureHash(BStr(L"").Get(), BStr(L"1").Get(), &digest), S_OK);
}

TEST(KSSecureHash, FirstCallOnAFreshProfileSucceeds) {
  // The provider needs no key container, so nothing has to be created first.
  EXPECT_TRUE(CreateDefaultKeySet());
  BStr digest;
  EXPECT_EQ(NewHash()->GetSecureHash(BStr(L"abc").Get(), BStr(L"12345").Get(), &digest), S_OK);
}

TEST(KSSecureHash, Registration) {
  // The name without a version and the one ending in .1 must both lead to the same class.
  for (const wchar_t* progid : {L"HashKit.KSSecureHash", L"HashKit.KSSecureHash.1"}) {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(progid, &clsid), S_OK) << progid;
    EXPECT_EQ(clsid, CLSID_KSSecureHash);
  }
  std::wstring text;
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT,
                                             L"CLSID\\" + GuidToString(CLSID_KSSecureHash) + L"\\InprocServer32",
                                             L"ThreadingModel", &text));
  EXPECT_EQ(text, L"Apartment");
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT, L"HashKit.KSSecureHash\\CurVer", L"", &text));
  EXPECT_EQ(text, L"HashKit.KSSecureHash.1");
  ASSERT_TRUE(platform::registry::ReadString(HKEY_CLASSES_ROOT,
                                             L"TypeLib\\" + GuidToString(LIBID_HASHKITLib) + L"\\1.0", L"", &text));
  EXPECT_EQ(text, L"Quaventa Password Encryption Library Version 1.0");
}

TEST(KSSecureHash, CallsFromSeveralThreadsAreIndependent) {
  ComPtr<IKSSecureHash> hash = NewHash();
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  // Each thread counts in its own element and the vector is not resized while they run, so no lock
  // is needed. The counts are read only after the joins.
  std::vector<int> matches(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        const std::string password = "pw" + std::to_string(t);
        const std::string nonce = std::to_string(i);
        BStr digest;
        // The digest is compared only after S_OK. The threads use different passwords, pw0 to pw7,
        // so a result mixed up between them would not match.
        if (hash->GetSecureHash(BStr(platform::Utf8ToWide(password)).Get(), BStr(platform::Utf8ToWide(nonce)).Get(),
                                &digest) == S_OK &&
            platform::WideToUtf8(digest.Text()) == ExpectedDigest(password, nonce)) {
          ++matches[t];
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(matches[t], 100) << t;
}

}  // namespace
