/*
 * Tests the hashing and RC4 calls through their public handles, comparing results with known
 * digests, with nettle called directly and with fixed cipher texts. Digest and Rc4 each run a
 * whole create, use and destroy cycle, so a test that needs to stop halfway, such as between two
 * pieces of data, makes the calls itself. The later tests cover acquire flags, the error code of
 * each refused call and use from several threads.
 */
#include "crypto/crypto.h"

#include <gtest/gtest.h>
#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "registry/registry.h"
#include "win32/last_error.h"

namespace {

// Two lowercase digits for each byte, high half first: 0x2a becomes "2a".
std::string Hex(const std::vector<BYTE>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (BYTE b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

// Holds a context for one scope. The constructor uses EXPECT because gtest's ASSERT returns from
// the function and cannot stand in a constructor; after a failed acquire the handle stays 0 and
// the release merely fails.
class Provider {
 public:
  explicit Provider(LPCSTR name = nullptr) {
    EXPECT_TRUE(CryptAcquireContextA(&handle_, nullptr, name, PROV_RSA_FULL, 0)) << std::hex << GetLastError();
  }
  ~Provider() { CryptReleaseContext(handle_, 0); }
  HCRYPTPROV get() const { return handle_; }

 private:
  HCRYPTPROV handle_ = 0;
};

std::vector<BYTE> Digest(HCRYPTPROV prov, ALG_ID alg, const std::string& text) {
  HCRYPTHASH hash = 0;
  EXPECT_TRUE(CryptCreateHash(prov, alg, 0, 0, &hash));
  EXPECT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0));
  // size plays two parts: it first receives the digest size as a value, then serves as the buffer
  // length of the second read. For SHA-1 it is 20 both times.
  DWORD size = 0, size_length = sizeof size;
  EXPECT_TRUE(CryptGetHashParam(hash, HP_HASHSIZE, reinterpret_cast<BYTE*>(&size), &size_length, 0));
  std::vector<BYTE> value(size);
  EXPECT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, value.data(), &size, 0));
  EXPECT_TRUE(CryptDestroyHash(hash));
  return value;
}

// RC4 keyed from the MD5 of the pass phrase, through the platform interface.
std::vector<BYTE> Rc4(HCRYPTPROV prov, const std::string& pass_phrase, std::vector<BYTE> data, BOOL final = FALSE) {
  HCRYPTHASH hash = 0;
  HCRYPTKEY key = 0;
  EXPECT_TRUE(CryptCreateHash(prov, CALG_MD5, 0, 0, &hash));
  EXPECT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>(pass_phrase.data()),
                            static_cast<DWORD>(pass_phrase.size()), 0));
  EXPECT_TRUE(CryptDeriveKey(prov, CALG_RC4, hash, 0, &key)) << std::hex << GetLastError();
  // Destroyed before the key is used, which also checks that the key holds its own copy of the
  // digest bytes.
  EXPECT_TRUE(CryptDestroyHash(hash));
  DWORD length = static_cast<DWORD>(data.size());
  // The buffer length equals the data length, the smallest that is accepted. Each call of this
  // helper derives a new key, so its output begins at the start of the key stream whatever final
  // says.
  EXPECT_TRUE(CryptEncrypt(key, 0, final, 0, data.data(), &length, length));
  EXPECT_EQ(length, data.size());
  EXPECT_TRUE(CryptDestroyKey(key));
  return data;
}

TEST(Crypto, KnownDigests) {
  struct Case {
    ALG_ID alg;
    const char* text;
    const char* hex;
  };
  // The empty text covers a hash that never gets an update. The last text has 56 bytes, which with
  // the padding byte and the 8-byte length no longer fit one 64-byte block, so it covers padding
  // that runs into a second block.
  const Case cases[] = {
      {CALG_MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {CALG_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {CALG_MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {CALG_SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {CALG_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {CALG_SHA1, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
  };
  // Both providers must give the same digests, since the choice of provider matters only when a
  // key is derived.
  Provider base(MS_DEF_PROV_A);
  Provider fallback;
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Digest(base.get(), c.alg, c.text)), c.hex) << c.text;
    EXPECT_EQ(Hex(Digest(fallback.get(), c.alg, c.text)), c.hex) << c.text;
  }
}

TEST(Crypto, HashDataInPiecesAndStateAfterReading) {
  Provider prov;
  HCRYPTHASH hash = 0;
  ASSERT_TRUE(CryptCreateHash(prov.get(), CALG_MD5, 0, 0, &hash));
  // The pieces join to "message digest", so the result must equal the digest of that text hashed
  // in one go; the empty piece must change nothing.
  for (const char* piece : {"mess", "age ", "", "digest"}) {
    ASSERT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>(piece), static_cast<DWORD>(strlen(piece)), 0));
  }
  DWORD length = 0;
  // Only asks for the size, so it must not close the hash.
  ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, nullptr, &length, 0));
  EXPECT_EQ(length, 16u);
  std::vector<BYTE> value(4);
  length = 4;
  // Four bytes are too few for 16: the call fails but writes the needed size to length, which the
  // successful read below then relies on.
  EXPECT_FALSE(CryptGetHashParam(hash, HP_HASHVAL, value.data(), &length, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(length, 16u);
  value.resize(16);
  ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, value.data(), &length, 0));
  EXPECT_EQ(Hex(value), "f96b697d7cb7938d525a2f31aaf161d0");
  // Once read, the value stays and the hash takes no more data.
  EXPECT_FALSE(CryptHashData(hash, reinterpret_cast<const BYTE*>("x"), 1, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_HASH_STATE));
  std::vector<BYTE> again(16);
  // A second read must return the kept digest, not one computed anew from a state that nettle has
  // reset.
  ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, again.data(), &length, 0));
  EXPECT_EQ(again, value);
  EXPECT_TRUE(CryptDestroyHash(hash));
}

TEST(Crypto, DerivedRc4KeyIsTheWholeMd5Digest) {
  // Expected values made with nettle directly: RC4 keyed with all 16 bytes of
  // MD5(pass phrase), no salt.
  Provider prov;
  // The empty pass phrase is a valid case: MD5 of no data still has 16 bytes, so a key can be
  // derived from it.
  for (const std::string pass_phrase : {"qmtrolvawext", "", "another pass phrase"}) {
    const std::string plain = "The quick brown fox jumps over the lazy dog";
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, pass_phrase.size(), reinterpret_cast<const uint8_t*>(pass_phrase.data()));
    md5_digest(&md5, sizeof digest, digest);
    arcfour_ctx rc4;
    // sizeof digest is 16, so the whole digest is the key. A shorter key or added salt on the
    // platform side would give a different cipher text.
    arcfour_set_key(&rc4, sizeof digest, digest);
    std::vector<BYTE> expected(plain.size());
    arcfour_crypt(&rc4, plain.size(), expected.data(), reinterpret_cast<const uint8_t*>(plain.data()));

    const std::vector<BYTE> cipher = Rc4(prov.get(), pass_phrase, Bytes(plain));
    EXPECT_EQ(cipher, expected) << pass_phrase;
    // XOR with the same key stream twice gives back the plain text, and the second call starts at
    // the beginning because it derives a fresh key.
    EXPECT_EQ(Rc4(prov.get(), pass_phrase, cipher), Bytes(plain)) << "the same routine decrypts";
  }
  // A fixed vector: RC4 with MD5("qmtrolvawext") = e96d3430bd995fd12c08baff8c8fcfd3.
  EXPECT_EQ(Hex(Rc4(prov.get(), "qmtrolvawext", Bytes("secret"))), "2a23738cedbf");
  EXPECT_EQ(Hex(Rc4(prov.get(), "qmtrolvawext", Bytes("Attack at dawn"))), "1832649feba07026710bf59041da");
}

TEST(Crypto, KeyStreamContinuesUntilFinal) {
  Provider prov;
  HCRYPTHASH hash = 0;
  HCRYPTKEY key = 0;
  ASSERT_TRUE(CryptCreateHash(prov.get(), CALG_MD5, 0, 0, &hash));
  // 12 is the length of the pass phrase without its terminating zero.
  ASSERT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>("qmtrolvawext"), 12, 0));
  ASSERT_TRUE(CryptDeriveKey(prov.get(), CALG_RC4, hash, 0, &key));
  std::vector<BYTE> first = Bytes("sec"), second = Bytes("ret");
  DWORD length = 3;
  // With final FALSE the stream stays at its fourth byte, so the next call encrypts "ret" with
  // bytes 4 to 6; its TRUE then rewinds the key.
  ASSERT_TRUE(CryptEncrypt(key, 0, FALSE, 0, first.data(), &length, 3));
  ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, second.data(), &length, 3));
  // Two calls of three bytes must equal "secret" encrypted in one call, the fixed vector of the
  // test above.
  EXPECT_EQ(Hex(first) + Hex(second), "2a23738cedbf");
  // After the final block the stream starts again.
  std::vector<BYTE> data = {0x2a, 0x23, 0x73};
  // These are the first three cipher bytes, so they decrypt to "sec" only if the key was rewound.
  // length is still 3 from the calls before.
  ASSERT_TRUE(CryptDecrypt(key, 0, TRUE, 0, data.data(), &length));
  EXPECT_EQ(data, Bytes("sec"));
  // The size query and a short buffer.
  length = 10;
  // With null data the buffer length of 0 is not compared, so the query succeeds and length keeps
  // its value.
  EXPECT_TRUE(CryptEncrypt(key, 0, FALSE, 0, nullptr, &length, 0));
  EXPECT_EQ(length, 10u);
  std::vector<BYTE> buffer(10);
  // 5 is below the 10 in length, so the call is refused before any byte is encrypted.
  EXPECT_FALSE(CryptEncrypt(key, 0, FALSE, 0, buffer.data(), &length, 5));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_TRUE(CryptDestroyKey(key));
  EXPECT_TRUE(CryptDestroyHash(hash));
}

TEST(Crypto, AcquireNeedsNoKeyContainer) {
  for (DWORD flags : {DWORD{0}, CRYPT_NEWKEYSET, CRYPT_VERIFYCONTEXT}) {
    HCRYPTPROV prov = 0;
    EXPECT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, flags)) << flags;
    // Handles count up from 1, so 0 can only mean that nothing was acquired.
    EXPECT_NE(prov, 0u);
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    // A container name that nothing has created must be accepted as well, with the base provider
    // named in full.
    EXPECT_TRUE(CryptAcquireContextW(&prov, L"a container", MS_DEF_PROV_W, PROV_RSA_FULL, flags)) << flags;
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
  }
}

TEST(Crypto, FailuresSetTheLastError) {
  HCRYPTPROV prov = 0, base = 0, unused = 0;
  ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, nullptr, PROV_RSA_FULL, 0));
  ASSERT_TRUE(CryptAcquireContextA(&base, nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, 0));
  HCRYPTHASH hash = 0, unused_hash = 0;
  ASSERT_TRUE(CryptCreateHash(prov, CALG_MD5, 0, 0, &hash));
  HCRYPTKEY key = 0;
  DWORD length = 1;
  BYTE byte = 0;

  // Each call is wrapped in a function so that it runs inside the loop, after the last error is
  // cleared, and not while the table is built. The code is a signed 32-bit number because it holds
  // both negative NTE_ values and small positive ERROR_ values.
  struct Case {
    const char* what;
    std::function<BOOL()> call;
    int32_t code;
  };
  // Rows that pass one kind of handle as another rely on all kinds sharing one counter, so such a
  // number is missing from the other table. The literal 12345678 lies far above what the counter
  // reaches in these tests. The refused calls must leave prov and hash in place, as both are
  // destroyed with success further down.
  const Case cases[] = {
      {"unknown provider name",
       [&] { return CryptAcquireContextA(&unused, nullptr, "No Such Provider", PROV_RSA_FULL, 0); },
       NTE_KEYSET_NOT_DEF},
      {"provider type", [&] { return CryptAcquireContextA(&unused, nullptr, nullptr, 24, 0); }, NTE_BAD_PROV_TYPE},
      {"acquire flags", [&] { return CryptAcquireContextA(&unused, nullptr, nullptr, PROV_RSA_FULL, 0x10); },
       NTE_BAD_FLAGS},
      {"no out handle", [&] { return CryptAcquireContextA(nullptr, nullptr, nullptr, PROV_RSA_FULL, 0); },
       ERROR_INVALID_PARAMETER},
      {"unknown context", [&] { return CryptCreateHash(12345678, CALG_MD5, 0, 0, &unused_hash); }, NTE_BAD_UID},
      {"hash algorithm", [&] { return CryptCreateHash(prov, CALG_RC4, 0, 0, &unused_hash); }, NTE_BAD_ALGID},
      {"a hash handle as a context", [&] { return CryptCreateHash(hash, CALG_MD5, 0, 0, &unused_hash); }, NTE_BAD_UID},
      {"a context handle as a hash", [&] { return CryptHashData(prov, &byte, 1, 0); }, NTE_BAD_HASH},
      {"hash parameter", [&] { return CryptGetHashParam(hash, 1, &byte, &length, 0); }, NTE_BAD_TYPE},
      {"derive algorithm", [&] { return CryptDeriveKey(prov, CALG_MD5, hash, 0, &key); }, NTE_BAD_ALGID},
      {"derive key length", [&] { return CryptDeriveKey(prov, CALG_RC4, hash, 40 << 16, &key); }, NTE_BAD_FLAGS},
      {"derive on the base provider", [&] { return CryptDeriveKey(base, CALG_RC4, hash, 0, &key); }, NTE_BAD_ALGID},
      {"a hash handle as a key", [&] { return CryptEncrypt(hash, 0, FALSE, 0, &byte, &length, 1); }, NTE_BAD_KEY},
      {"release flags", [&] { return CryptReleaseContext(prov, 1); }, NTE_BAD_FLAGS},
  };
  for (const Case& c : cases) {
    // Cleared first, so a code left by the previous row cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.code)) << c.what;
  }

  EXPECT_TRUE(CryptDestroyHash(hash));
  // Destroying twice must fail: the first call took the handle out of its table, and numbers are
  // not reused for later objects.
  EXPECT_FALSE(CryptDestroyHash(hash));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_HASH));
  EXPECT_TRUE(CryptReleaseContext(prov, 0));
  EXPECT_FALSE(CryptReleaseContext(prov, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NTE_BAD_UID));
  EXPECT_TRUE(CryptReleaseContext(base, 0));
}

TEST(Crypto, IndependentThreads) {
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  // Sized before the threads start, so the elements never move; each thread writes only its own
  // element and needs no lock.
  std::vector<int> good(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([t, &good] {
      for (int i = 0; i < 200; ++i) {
        // Odd threads use the base provider and even ones the default, so both kinds go through
        // the shared tables at once.
        Provider prov(t % 2 ? MS_DEF_PROV_A : nullptr);
        if (Hex(Digest(prov.get(), CALG_SHA1, "abc")) == "a9993e364706816aba3e25717850c26c9cd0d89d") ++good[t];
      }
    });
  }
  // The counts may be read only after every thread has been joined.
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(good[t], 200);
}

}  // namespace
