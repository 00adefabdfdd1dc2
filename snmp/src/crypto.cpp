// OpenSSL 3 behind the engine's crypto wrappers.
//
// The engine keeps a library context of its own with the "default" provider
// loaded, and the "legacy" provider too once single DES or IDEA (where the
// library was built with it) is asked for: they live only there, and loading
// it into a private context leaves the rest of the process untouched.
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <ostream>

namespace snmp::crypto {

// ---------------------------------------------------------------- SecretBytes

SecretBytes::SecretBytes(SecretBytes&& o) noexcept : b_(std::move(o.b_)) { o.b_.clear(); }

// The old bytes are wiped before the vector assignment, which may free or overwrite their buffer.
// The self check comes first, because wiping would otherwise erase the source as well.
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
  // Reserving the full size up front keeps the two inserts from reallocating. The old buffer is
  // wiped only after both copies, so v may even view this object's own bytes.
  n.reserve(b_.size() + v.size());
  n.insert(n.end(), b_.begin(), b_.end());
  n.insert(n.end(), v.begin(), v.end());
  wipe();
  b_ = std::move(n);
}

void SecretBytes::truncate(std::size_t n) {
  if (n >= b_.size()) return;
  // resize() to a smaller size keeps the buffer, and wipe() covers only size() bytes, so the tail
  // has to be cleansed here or it would outlive both.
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

// These size the arrays in Library, which are indexed by the enum values, so each must equal the
// number of enumerators in Hash or Cipher.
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

bool needs_legacy(Cipher c) { return c == Cipher::des_cbc || c == Cipher::idea_cfb; }

// The engine's library context with the algorithms fetched from it: a cache
// the whole process shares. Each algorithm is fetched when it is first asked
// for, once, and used from any thread after that (fetched algorithms are
// immutable). The legacy provider is loaded only when single DES or IDEA is
// first asked for.
class Library {
 public:
  Library() {
    ctx_ = OSSL_LIB_CTX_new();
    if (ctx_ == nullptr) return;
    // Loading a provider by hand turns off OpenSSL's automatic fallback to the default one, so it
    // is loaded explicitly here; otherwise loading legacy later could leave the context without
    // the common algorithms.
    default_ = OSSL_PROVIDER_load(ctx_, "default");
  }
  ~Library() {
    // Fetched algorithms belong to the context, so they are freed before the providers and the
    // context. Left to the members' own destructors they would go last, after ctx_ is gone.
    for (auto& m : mds_) m.reset();
    for (auto& c : ciphers_) c.reset();
    if (legacy_ != nullptr) OSSL_PROVIDER_unload(legacy_);
    if (default_ != nullptr) OSSL_PROVIDER_unload(default_);
    if (ctx_ != nullptr) OSSL_LIB_CTX_free(ctx_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const EVP_MD* md(Hash h) {
    const int i = static_cast<int>(h);
    // call_once makes concurrent first callers wait for one fetch. A failed fetch counts as done
    // too: the pointer stays null and later calls return null without trying again.
    std::call_once(md_once_[i], [&] {
      if (ctx_ != nullptr) mds_[i].reset(EVP_MD_fetch(ctx_, md_name(h), nullptr));
    });
    return mds_[i].get();
  }
  const EVP_CIPHER* cipher(Cipher c) {
    const int i = static_cast<int>(c);
    std::call_once(cipher_once_[i], [&] {
      if (ctx_ == nullptr) return;
      // A separate once flag lets DES and IDEA, each with its own fetch flag, share a single load
      // of the provider. It runs before the fetch, which would not find them otherwise.
      if (needs_legacy(c)) {
        // May be missing: DES and IDEA then stay absent.
        std::call_once(legacy_once_, [&] { legacy_ = OSSL_PROVIDER_load(ctx_, "legacy"); });
      }
      ciphers_[i].reset(EVP_CIPHER_fetch(ctx_, cipher_name(c), nullptr));
    });
    return ciphers_[i].get();
  }
  OSSL_LIB_CTX* ctx() const { return ctx_; }

 private:
  OSSL_LIB_CTX* ctx_ = nullptr;
  OSSL_PROVIDER* default_ = nullptr;
  OSSL_PROVIDER* legacy_ = nullptr;
  std::once_flag legacy_once_;
  std::once_flag md_once_[kHashCount];
  std::once_flag cipher_once_[kCipherCount];
  std::unique_ptr<EVP_MD, MdDeleter> mds_[kHashCount];
  std::unique_ptr<EVP_CIPHER, CipherDeleter> ciphers_[kCipherCount];
};

Library& lib() {
  static Library instance;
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

// The result is built in r and moved to out only at the end, so out keeps its old value on
// failure, and the parts may view out itself.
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

// Rather than build the whole stream, this feeds it in chunks of up to 4096 bytes from one buffer.
// An empty pattern is refused, as the modulo below would divide by zero.
bool digest_repeated(Hash h, ByteView pattern, std::size_t total, SecretBytes& out) {
  if (pattern.empty()) return false;
  const EVP_MD* md = lib().md(h);
  if (md == nullptr) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return false;
  // The pattern repeated over a chunk and one pattern more: the stream from
  // any offset is a slice of it starting at (offset mod pattern length).
  constexpr std::size_t kChunk = 4096;
  SecretBytes repeated(kChunk + pattern.size());
  for (std::size_t i = 0; i < repeated.size(); ++i) repeated[i] = pattern[i % pattern.size()];
  for (std::size_t done = 0; done < total;) {
    const std::size_t n = std::min(kChunk, total - done);
    // With a 10-byte pattern the second chunk starts at done = 4096, and 4096 % 10 = 6, so it
    // reads bytes 6 to 4101 of the 4106-byte buffer. The offset stays below the pattern length, so
    // the slice always fits.
    if (EVP_DigestUpdate(ctx.get(), repeated.data() + done % pattern.size(), n) != 1) return false;
    done += n;
  }
  SecretBytes r(hash_size(h));
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), r.data(), &n) != 1 || n != r.size()) return false;
  out = std::move(r);
  return true;
}

bool hmac(Hash h, ByteView key, ByteView data, std::vector<std::uint8_t>& out) {
  // RFC 2104 over the digest fetched once: H((K ^ opad) || H((K ^ ipad) || data)).
  const EVP_MD* md = lib().md(h);
  if (md == nullptr || key.empty()) return false;
  const std::size_t block = hash_block_size(h);
  SecretBytes hashed_key;
  // A key longer than a block is replaced by its digest: with SHA-256 a 100-byte key becomes 32
  // bytes, while a 64-byte key is used as it is. hashed_key lives outside the if because key views
  // it until pad is filled.
  if (key.size() > block) {
    if (!digest(h, {key}, hashed_key)) return false;
    key = hashed_key.view();
  }
  SecretBytes pad(block);
  for (std::size_t i = 0; i < key.size(); ++i) pad[i] = key[i];
  for (std::size_t i = 0; i < block; ++i) pad[i] ^= 0x36;
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  SecretBytes inner(hash_size(h));
  unsigned int n = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 || EVP_DigestUpdate(ctx.get(), pad.data(), block) != 1 ||
      (!data.empty() && EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1) ||
      EVP_DigestFinal_ex(ctx.get(), inner.data(), &n) != 1 || n != inner.size()) {
    return false;
  }
  // pad holds K ^ 0x36, so one XOR with 0x36 ^ 0x5C = 0x6A cancels the inner constant and leaves K
  // ^ 0x5C without a second copy of the key.
  for (std::size_t i = 0; i < block; ++i) pad[i] ^= 0x36 ^ 0x5C;
  std::vector<std::uint8_t> r(hash_size(h));
  if (EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 || EVP_DigestUpdate(ctx.get(), pad.data(), block) != 1 ||
      EVP_DigestUpdate(ctx.get(), inner.data(), inner.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), r.data(), &n) != 1 || n != r.size()) {
    return false;
  }
  out = std::move(r);
  return true;
}

bool equal_ct(ByteView a, ByteView b) {
  // CRYPTO_memcmp takes the same time wherever the bytes differ; only a length mismatch returns
  // early, so the time can show the length but not the content.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool cipher_available(Cipher c) { return lib().cipher(c) != nullptr; }

bool cipher_in_legacy_provider(Cipher c) { return needs_legacy(c); }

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
  // OpenSSL reads key and iv through bare pointers with no length, so wrong sizes must be refused
  // here, before it could read past their end.
  if (key.size() != static_cast<std::size_t>(EVP_CIPHER_get_key_length(cipher))) return false;
  if (iv.size() != static_cast<std::size_t>(EVP_CIPHER_get_iv_length(cipher))) return false;
  const int block = EVP_CIPHER_get_block_size(cipher);
  // CFB ciphers report a block size of 1 and take any length. DES in CBC mode reports 8, so with
  // padding off 20 bytes (20 % 8 = 4) are refused while 24 pass.
  if (block > 1 && in.size() % static_cast<std::size_t>(block) != 0) return false;
  // The length is passed as an int below, so anything larger has to stop here.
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
  // RAND_priv_bytes_ex draws from this context's generator for private values rather than the
  // public one.
  return RAND_priv_bytes_ex(lib().ctx(), p, n, 0) == 1;
}

}  // namespace snmp::crypto
