// OpenSSL 3 behind the engine's crypto wrappers.
//
// The engine keeps a library context of its own with the "default" and the
// "legacy" providers loaded: single DES (and IDEA, where the library was built
// with it) live only in the legacy provider, and loading it into a private
// context leaves the rest of the process untouched.
#include "crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <ostream>

namespace snmp::crypto {

// ---------------------------------------------------------------- SecretBytes

SecretBytes::SecretBytes(SecretBytes&& o) noexcept : b_(std::move(o.b_)) { o.b_.clear(); }

SecretBytes& SecretBytes::operator=(const SecretBytes& o) {
  if (this != &o) {
    wipe();
    b_ = o.b_;
  }
  return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& o) noexcept {
  if (this != &o) {
    wipe();
    b_ = std::move(o.b_);
    o.b_.clear();
  }
  return *this;
}

void SecretBytes::append(ByteView v) {
  // Grow through a fresh buffer so no copy of the old bytes is left behind
  // unwiped by a reallocation.
  std::vector<std::uint8_t> n;
  n.reserve(b_.size() + v.size());
  n.insert(n.end(), b_.begin(), b_.end());
  n.insert(n.end(), v.begin(), v.end());
  wipe();
  b_ = std::move(n);
}

void SecretBytes::truncate(std::size_t n) {
  if (n >= b_.size()) return;
  OPENSSL_cleanse(b_.data() + n, b_.size() - n);
  b_.resize(n);
}

void SecretBytes::wipe() {
  if (!b_.empty()) OPENSSL_cleanse(b_.data(), b_.size());
  b_.clear();
}

bool operator==(const SecretBytes& a, const SecretBytes& b) { return equal_ct(a.view(), b.view()); }

void PrintTo(const SecretBytes& s, std::ostream* os) { *os << "<secret of " << s.size() << " bytes>"; }

// ---------------------------------------------------------------- library context

namespace {

struct MdDeleter {
  void operator()(EVP_MD* p) const { EVP_MD_free(p); }
};
struct CipherDeleter {
  void operator()(EVP_CIPHER* p) const { EVP_CIPHER_free(p); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
struct MacDeleter {
  void operator()(EVP_MAC* p) const { EVP_MAC_free(p); }
};
struct MacCtxDeleter {
  void operator()(EVP_MAC_CTX* p) const { EVP_MAC_CTX_free(p); }
};

constexpr int kHashCount = 6;
constexpr int kCipherCount = 6;

const char* md_name(Hash h) {
  switch (h) {
    case Hash::md5: return "MD5";
    case Hash::sha1: return "SHA1";
    case Hash::sha224: return "SHA2-224";
    case Hash::sha256: return "SHA2-256";
    case Hash::sha384: return "SHA2-384";
    case Hash::sha512: return "SHA2-512";
  }
  return "";
}

const char* cipher_name(Cipher c) {
  switch (c) {
    case Cipher::des_cbc: return "DES-CBC";
    case Cipher::des_ede3_cbc: return "DES-EDE3-CBC";
    case Cipher::aes128_cfb: return "AES-128-CFB";
    case Cipher::aes192_cfb: return "AES-192-CFB";
    case Cipher::aes256_cfb: return "AES-256-CFB";
    case Cipher::idea_cfb: return "IDEA-CFB";
  }
  return "";
}

// Fetched once, used from any thread (fetched algorithms are immutable).
class Library {
 public:
  Library() {
    ctx_ = OSSL_LIB_CTX_new();
    if (ctx_ == nullptr) return;
    default_ = OSSL_PROVIDER_load(ctx_, "default");
    legacy_ = OSSL_PROVIDER_load(ctx_, "legacy");  // may be missing: DES and IDEA then stay absent
    for (int i = 0; i < kHashCount; ++i) mds_[i].reset(EVP_MD_fetch(ctx_, md_name(static_cast<Hash>(i)), nullptr));
    for (int i = 0; i < kCipherCount; ++i)
      ciphers_[i].reset(EVP_CIPHER_fetch(ctx_, cipher_name(static_cast<Cipher>(i)), nullptr));
    hmac_.reset(EVP_MAC_fetch(ctx_, "HMAC", nullptr));
  }
  ~Library() {
    for (auto& m : mds_) m.reset();
    for (auto& c : ciphers_) c.reset();
    hmac_.reset();
    if (legacy_ != nullptr) OSSL_PROVIDER_unload(legacy_);
    if (default_ != nullptr) OSSL_PROVIDER_unload(default_);
    if (ctx_ != nullptr) OSSL_LIB_CTX_free(ctx_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const EVP_MD* md(Hash h) const { return mds_[static_cast<int>(h)].get(); }
  const EVP_CIPHER* cipher(Cipher c) const { return ciphers_[static_cast<int>(c)].get(); }
  EVP_MAC* hmac() const { return hmac_.get(); }
  OSSL_LIB_CTX* ctx() const { return ctx_; }

 private:
  OSSL_LIB_CTX* ctx_ = nullptr;
  OSSL_PROVIDER* default_ = nullptr;
  OSSL_PROVIDER* legacy_ = nullptr;
  std::unique_ptr<EVP_MD, MdDeleter> mds_[kHashCount];
  std::unique_ptr<EVP_CIPHER, CipherDeleter> ciphers_[kCipherCount];
  std::unique_ptr<EVP_MAC, MacDeleter> hmac_;
};

const Library& lib() {
  static const Library instance;
  return instance;
}

}  // namespace

std::size_t hash_size(Hash h) {
  switch (h) {
    case Hash::md5: return 16;
    case Hash::sha1: return 20;
    case Hash::sha224: return 28;
    case Hash::sha256: return 32;
    case Hash::sha384: return 48;
    case Hash::sha512: return 64;
  }
  return 0;
}

std::size_t hash_block_size(Hash h) { return (h == Hash::sha384 || h == Hash::sha512) ? 128 : 64; }

bool digest(Hash h, std::initializer_list<ByteView> parts, SecretBytes& out) {
  const EVP_MD* md = lib().md(h);
  if (md == nullptr) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return false;
  for (ByteView p : parts)
    if (!p.empty() && EVP_DigestUpdate(ctx.get(), p.data(), p.size()) != 1) return false;
  SecretBytes r(hash_size(h));
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), r.data(), &n) != 1 || n != r.size()) return false;
  out = std::move(r);
  return true;
}

bool digest_repeated(Hash h, ByteView pattern, std::size_t total, SecretBytes& out) {
  if (pattern.empty()) return false;
  const EVP_MD* md = lib().md(h);
  if (md == nullptr) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return false;
  SecretBytes block(64);
  std::size_t index = 0;
  for (std::size_t done = 0; done < total; done += 64) {
    const std::size_t n = std::min<std::size_t>(64, total - done);
    for (std::size_t i = 0; i < n; ++i) block[i] = pattern[index++ % pattern.size()];
    if (EVP_DigestUpdate(ctx.get(), block.data(), n) != 1) return false;
  }
  SecretBytes r(hash_size(h));
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), r.data(), &n) != 1 || n != r.size()) return false;
  out = std::move(r);
  return true;
}

bool hmac(Hash h, ByteView key, ByteView data, std::vector<std::uint8_t>& out) {
  EVP_MAC* mac = lib().hmac();
  if (mac == nullptr || key.empty()) return false;
  std::unique_ptr<EVP_MAC_CTX, MacCtxDeleter> ctx(EVP_MAC_CTX_new(mac));
  if (!ctx) return false;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(md_name(h)), 0),
      OSSL_PARAM_construct_end()};
  if (EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1) return false;
  if (!data.empty() && EVP_MAC_update(ctx.get(), data.data(), data.size()) != 1) return false;
  std::vector<std::uint8_t> r(hash_size(h));
  std::size_t n = 0;
  if (EVP_MAC_final(ctx.get(), r.data(), &n, r.size()) != 1 || n != r.size()) return false;
  out = std::move(r);
  return true;
}

bool equal_ct(ByteView a, ByteView b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool cipher_available(Cipher c) { return lib().cipher(c) != nullptr; }

std::size_t cipher_key_size(Cipher c) {
  switch (c) {
    case Cipher::des_cbc: return 8;
    case Cipher::des_ede3_cbc: return 24;
    case Cipher::aes128_cfb: return 16;
    case Cipher::aes192_cfb: return 24;
    case Cipher::aes256_cfb: return 32;
    case Cipher::idea_cfb: return 16;
  }
  return 0;
}

bool run_cipher(Cipher c, bool encrypt, ByteView key, ByteView iv, ByteView in, std::vector<std::uint8_t>& out) {
  const EVP_CIPHER* cipher = lib().cipher(c);
  if (cipher == nullptr) return false;
  if (key.size() != static_cast<std::size_t>(EVP_CIPHER_get_key_length(cipher))) return false;
  if (iv.size() != static_cast<std::size_t>(EVP_CIPHER_get_iv_length(cipher))) return false;
  const int block = EVP_CIPHER_get_block_size(cipher);
  if (block > 1 && in.size() % static_cast<std::size_t>(block) != 0) return false;
  if (in.size() > 0x7fffffff) return false;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  if (EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), iv.data(), encrypt ? 1 : 0, nullptr) != 1) return false;
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::vector<std::uint8_t> r(in.size() + static_cast<std::size_t>(block));
  int n1 = 0;
  int n2 = 0;
  if (!in.empty() && EVP_CipherUpdate(ctx.get(), r.data(), &n1, in.data(), static_cast<int>(in.size())) != 1)
    return false;
  if (EVP_CipherFinal_ex(ctx.get(), r.data() + n1, &n2) != 1) return false;
  r.resize(static_cast<std::size_t>(n1 + n2));
  out = std::move(r);
  return true;
}

bool random_bytes(std::uint8_t* p, std::size_t n) {
  if (n == 0) return true;
  if (n > 0x7fffffff) return false;
  return RAND_priv_bytes_ex(lib().ctx(), p, n, 0) == 1;
}

}  // namespace snmp::crypto
