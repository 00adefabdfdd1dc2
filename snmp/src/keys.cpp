/*
 * Turns a pass phrase into a key bound to one engine, then fits that key to the length a cipher
 * needs. The flow is password_to_key, localize_key, fit_priv_key; localized_key joins the first
 * two and is also the lengthening step for triple_des. Key material stays in SecretBytes, which
 * wipes itself when destroyed.
 */
#include "keys.h"

namespace snmp::usm {

namespace {
constexpr std::size_t kExpansionBytes = 1048576;  // RFC 3414 A.2.1: one megabyte
}

bool password_to_key(crypto::Hash h, crypto::ByteView password, crypto::SecretBytes& ku) {
  if (password.empty()) return false;
  return crypto::digest_repeated(h, password, kExpansionBytes, ku);
}

bool localize_key(crypto::Hash h, crypto::ByteView ku, crypto::ByteView engine_id, crypto::SecretBytes& kul) {
  return crypto::digest(h, {ku, engine_id, ku}, kul);
}

bool localized_key(crypto::Hash h, crypto::ByteView password, crypto::ByteView engine_id,
                   crypto::SecretBytes& kul) {
  crypto::SecretBytes ku;
  if (!password_to_key(h, password, ku)) return false;
  return localize_key(h, ku.view(), engine_id, kul);
}

bool fit_priv_key(crypto::Hash h, KeyExtension ext, const crypto::SecretBytes& kul, std::size_t need,
                  crypto::ByteView engine_id, crypto::SecretBytes& out) {
  // Working on a copy leaves kul intact and lets out be the same object as kul; out is assigned
  // only on success.
  crypto::SecretBytes key = kul;
  if (key.empty()) return false;
  if (key.size() < need) {
    switch (ext) {
      case KeyExtension::none:
        return false;
      case KeyExtension::hash_append:
        while (key.size() < need) {
          crypto::SecretBytes piece;
          if (!crypto::digest(h, {key.view()}, piece)) return false;
          key.append(piece.view());
        }
        break;
      case KeyExtension::triple_des: {
        // Each round runs the whole pass-phrase-to-key and localisation on the
        // piece appended last, as if that piece were a pass phrase.
        crypto::SecretBytes piece = kul;
        // With 20-byte pieces and need at 32, one round gives 40 bytes and truncate drops the last
        // 8.
        while (key.size() < need) {
          crypto::SecretBytes next;
          if (!localized_key(h, piece.view(), engine_id, next)) return false;
          key.append(next.view());
          piece = std::move(next);
        }
        break;
      }
    }
  }
  key.truncate(need);
  out = std::move(key);
  return true;
}

}  // namespace snmp::usm
