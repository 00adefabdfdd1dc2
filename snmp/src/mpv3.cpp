/*
 * Builds SNMPv3 messages with user-based security and reads received ones back. Going out, the
 * scoped PDU is encoded, encrypted if the level asks for it, wrapped with its header and security
 * parameters, and signed last, since the digest covers the finished bytes. Coming in, the order is
 * reversed: the outer layers are parsed, the digest and time window checked, the data decrypted,
 * and only then is the scoped PDU decoded. The parsed form holds views into the datagram, while a
 * received result owns copies, so it may outlive the buffer.
 */
#include "mpv3.h"

#include <algorithm>

#include "pdu_codec.h"
#include "snmp/status.h"

namespace snmp::mpv3 {

namespace {

// Levels are ordered, so the highest one passes both comparisons and sets the authentication and
// privacy bits together.
std::uint8_t flags_for(int level, bool reportable) {
  std::uint8_t f = 0;
  if (level >= SNMP_SECURITY_LEVEL_AUTH_NOPRIV) f |= kFlagAuth;
  if (level >= SNMP_SECURITY_LEVEL_AUTH_PRIV) f |= kFlagPriv;
  if (reportable) f |= kFlagReportable;
  return f;
}

Bytes encode_scoped(const Outgoing& m) {
  ber::Writer w;
  w.begin();
  w.add_octets(m.context_engine_id);
  w.add_octets(m.context_name);
  detail::encode_pdu(w, *m.pdu, m.null_values);
  w.end();
  return w.take();
}

// Builds the message with the given authentication parameters.
Bytes assemble(const Outgoing& m, std::uint8_t flags, View auth_params, View priv_params, View scoped_or_encrypted,
               bool encrypted) {
  // The security parameters are a complete SEQUENCE that travels inside an OCTET STRING, so they
  // are encoded on their own before the outer message.
  ber::Writer sp;
  sp.begin();
  sp.add_octets(m.engine_id);
  sp.add_int(m.boots);
  sp.add_int(m.time);
  sp.add_octets(m.user_name);
  sp.add_octets(auth_params);
  sp.add_octets(priv_params);
  sp.end();
  const Bytes security = sp.take();

  ber::Writer w;
  w.begin();
  w.add_int(kVersion3);
  w.begin();
  w.add_int(m.msg_id);
  // This announces a fixed size to the peer; m.max_size is a different limit, which encode() holds
  // the finished message to.
  w.add_int(kMaxSize);
  const std::uint8_t f[1] = {flags};
  w.add_octets(f);
  w.add_int(kSecurityModelUsm);
  w.end();
  w.add_octets(security);
  // Ciphertext goes in as an OCTET STRING, while a plain scoped PDU is already a SEQUENCE and goes
  // in as it is. parse() tells the two apart by this tag.
  if (encrypted)
    w.add_octets(scoped_or_encrypted);
  else
    w.add_raw(scoped_or_encrypted);
  w.end();
  return w.take();
}

// The request id of a ScopedPDU holding a Response or Report whose header
// reads, even when its bindings do not; 0 when there is none.
std::int32_t answer_request_id(View scoped) {
  ber::Reader top(scoped);
  ber::Reader sc, body;
  View context_engine, context_name;
  std::uint8_t tag = 0;
  std::int32_t id = 0;
  // Stops at the request id, before the bindings, so damage further on does not matter. Peeking
  // leaves the tag in place for read_any.
  if (!top.read_sequence(sc) || !sc.read_octets(context_engine) || !sc.read_octets(context_name) ||
      !sc.peek_tag(tag) || (tag != sNMP_PDU_RESPONSE && tag != sNMP_PDU_REPORT) || !sc.read_any(tag, body) ||
      !body.read_int32(id))
    return 0;
  return id;
}

}  // namespace

// Sets `out` only on success. A level out of range is clamped to the nearest valid one, and each
// key the level needs must be present or the build fails.
int encode(const Outgoing& m, Bytes& out) {
  if (m.pdu == nullptr) return SNMPv3_MP_BUILD_ERROR;
  if (m.engine_id.size() > usm::kMaxEngineId || m.user_name.size() > usm::kMaxUserName) return SNMPv3_USM_ERROR;
  const int level = std::clamp(m.level, SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV, SNMP_SECURITY_LEVEL_AUTH_PRIV);
  const bool auth = level >= SNMP_SECURITY_LEVEL_AUTH_NOPRIV;
  const bool priv = level >= SNMP_SECURITY_LEVEL_AUTH_PRIV;
  if (auth && (m.keys == nullptr || m.keys->auth == nullptr)) return SNMPv3_USM_ERROR;
  // m.keys cannot be null here: privacy implies authentication, whose check has just passed.
  if (priv && m.keys->priv == nullptr) return SNMPv3_USM_ERROR;

  Bytes scoped = encode_scoped(m);
  Bytes priv_params;
  Bytes data = std::move(scoped);
  if (priv) {
    Bytes cipher;
    // Boots and time must be the same values that go into the header, because the receiver
    // decrypts with the ones it reads there.
    const int st = usm::priv_encrypt(*m.keys->priv, m.keys->priv_key, m.boots, m.time, m.salt, data, priv_params,
                                     cipher);
    if (st != SNMPv3_USM_OK) return st;
    data = std::move(cipher);
  }
  // Zeros hold the place of the digest, which is computed over the message with this field zeroed.
  // They have its exact length, so filling it in later changes no length field and the size check
  // below still holds.
  const Bytes zero_digest(auth ? m.keys->auth->digest_len : 0, 0);
  Bytes msg = assemble(m, flags_for(level, m.reportable), zero_digest, priv_params, data, priv);
  if (msg.size() > m.max_size) return SNMPv3_MP_BUILD_ERROR;
  if (auth) {
    // Parsing the message just built finds where the digest belongs, without working out the
    // length of each header before it. msg must not be resized until the digest is copied in, or
    // the offset and views would no longer fit.
    Parsed p;
    if (parse(msg, p) != ber::Error::none || p.auth_params.size() != zero_digest.size())
      return SNMPv3_MP_BUILD_ERROR;
    Bytes digest;
    if (!usm::auth_sign(*m.keys->auth, m.keys->auth_key.view(), msg, digest)) return SNMPv3_USM_ERROR;
    std::copy(digest.begin(), digest.end(), msg.begin() + static_cast<std::ptrdiff_t>(p.auth_params_offset));
  }
  out = std::move(msg);
  return 0;
}

// Checks structure and ranges only, with no keys involved. The views in `out` point into the
// datagram, which must outlive them; on failure `out` is left as it was.
ber::Error parse(View datagram, Parsed& out) {
  ber::Reader top(datagram);
  ber::Reader msg;
  if (!top.read_sequence(msg)) return top.error();
  if (!top.expect_end()) return top.error();

  Parsed p;
  std::int32_t version = 0;
  if (!msg.read_int32(version)) return msg.error();
  if (version != kVersion3) return ber::Error::bad_value;

  ber::Reader global;
  if (!msg.read_sequence(global)) return msg.error();
  View flags;
  if (!global.read_int32(p.msg_id) || !global.read_int32(p.max_size) || !global.read_octets(flags) ||
      !global.read_int32(p.security_model) || !global.expect_end())
    return global.error();
  // RFC 3412 6: msgID 0..2^31-1, msgMaxSize 484..2^31-1, msgFlags one octet.
  if (p.msg_id < 0 || p.max_size < kMinMaxSize || flags.size() != 1) return ber::Error::bad_value;
  p.flags = flags[0];

  View security;
  if (!msg.read_octets(security)) return msg.error();
  ber::Reader sec_outer(security);
  ber::Reader sec;
  if (!sec_outer.read_sequence(sec) || !sec_outer.expect_end()) return sec_outer.error();
  std::int32_t boots = 0, time = 0;
  if (!sec.read_octets(p.engine_id) || !sec.read_int32(boots) || !sec.read_int32(time) ||
      !sec.read_octets(p.user_name) || !sec.read_octets(p.auth_params) || !sec.read_octets(p.priv_params) ||
      !sec.expect_end())
    return sec.error();
  // RFC 3414 2.4: boots and time 0..2^31-1; engine ID and user name at most 32 octets.
  if (boots < 0 || time < 0 || p.engine_id.size() > usm::kMaxEngineId || p.user_name.size() > usm::kMaxUserName)
    return ber::Error::bad_value;
  p.boots = static_cast<std::uint32_t>(boots);
  p.time = static_cast<std::uint32_t>(time);
  // Where the digest sits in the datagram, so that encode() can fill it in and receive() can zero
  // it in a copy.
  p.auth_params_offset = static_cast<std::size_t>(p.auth_params.data() - datagram.data());

  std::uint8_t tag = 0;
  if (!msg.peek_tag(tag)) return ber::Error::truncated;
  // The tag alone decides this, not the privacy flag; receive() compares the two.
  if (tag == ber::kOctetString) {
    p.encrypted = true;
    if (!msg.read_octets(p.msg_data)) return msg.error();
  } else {
    ber::Reader contents;
    // msg_data takes the whole element with its header, since parse_scoped() reads the SEQUENCE
    // again from the start.
    if (!msg.read_element(tag, contents, p.msg_data)) return msg.error();
    if (tag != ber::kSequence) return ber::Error::wrong_tag;
  }
  if (!msg.expect_end()) return msg.error();
  out = p;
  return ber::Error::none;
}

// With `padded`, bytes after the SEQUENCE are accepted, because a block cipher may leave padding
// behind the decrypted data; plain data must end exactly. `out` is written only once everything
// has been read.
ber::Error parse_scoped(View bytes, bool padded, Scoped& out) {
  ber::Reader top(bytes);
  ber::Reader sc;
  if (!top.read_sequence(sc)) return top.error();
  if (!padded && !top.expect_end()) return top.error();
  View ctx_engine, ctx_name;
  if (!sc.read_octets(ctx_engine) || !sc.read_octets(ctx_name)) return sc.error();
  if (ctx_engine.size() > kMaxContext || ctx_name.size() > kMaxContext) return ber::Error::bad_value;
  Pdu pdu;
  const ber::Error e = detail::decode_pdu(sc, pdu);
  if (e != ber::Error::none) return e;
  if (!sc.expect_end()) return sc.error();
  out.context_engine_id.assign(ctx_engine.begin(), ctx_engine.end());
  out.context_name.assign(ctx_name.begin(), ctx_name.end());
  out.pdu = std::move(pdu);
  return ber::Error::none;
}

// On failure `out` stays untouched, except for scoped_error, which sets the two ids. An
// unauthenticated message skips the key, digest and time checks, so its engine ID and user name
// are just what the sender wrote; r.level tells the caller which case it is.
InStatus receive(View datagram, const Expect& expect, Received& out) {
  Received r;
  Parsed m;
  if (parse(datagram, m) != ber::Error::none) return InStatus::parse_error;
  const bool auth = (m.flags & kFlagAuth) != 0;
  const bool priv = (m.flags & kFlagPriv) != 0;
  // RFC 3412 7.2 step 5: privacy without authentication is invalid.
  if ((priv && !auth) || m.security_model != kSecurityModelUsm) return InStatus::bad_flags;
  // A privacy flag over plain data, or ciphertext without the flag, is refused before any key is
  // used.
  if (priv != m.encrypted) return InStatus::parse_error;
  r.level = priv ? SNMP_SECURITY_LEVEL_AUTH_PRIV
                 : (auth ? SNMP_SECURITY_LEVEL_AUTH_NOPRIV : SNMP_SECURITY_LEVEL_NOAUTH_NOPRIV);

  if (auth) {
    // Only the user and engine the request went to: keys for anything else
    // are never derived on the receive path.
    const usm::UserKeys* k = expect.keys;
    if (k == nullptr || k->auth == nullptr || !std::equal(m.engine_id.begin(), m.engine_id.end(),
                                                          expect.engine_id.begin(), expect.engine_id.end()) ||
        !std::equal(m.user_name.begin(), m.user_name.end(), k->user_name.begin(), k->user_name.end()))
      return InStatus::not_ours;
    // Checked here because the decryption below uses this pointer without testing it again.
    if (priv && k->priv == nullptr) return InStatus::not_ours;
    // RFC 3414 3.2 step 6: the digest over the message with the field zeroed.
    if (m.auth_params.size() != k->auth->digest_len) return InStatus::auth_failed;
    // The field is zeroed in a copy, since m.auth_params still points into the datagram and must
    // keep the received digest for the comparison.
    Bytes copy(datagram.begin(), datagram.end());
    std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(m.auth_params_offset), m.auth_params.size(), 0);
    if (!usm::auth_verify(*k->auth, k->auth_key.view(), copy, m.auth_params)) return InStatus::auth_failed;
    // Step 7: time window, only for authenticated messages.
    if (expect.usm != nullptr && !expect.usm->check_and_update_time(expect.engine_id, m.boots, m.time))
      return InStatus::not_in_window;
  }

  Bytes plain;
  // expect.keys is known to be set: privacy without authentication was refused above, and the
  // authentication block checked the keys.
  if (priv && usm::priv_decrypt(*expect.keys->priv, expect.keys->priv_key, m.boots, m.time, m.priv_params,
                                m.msg_data, plain) != SNMPv3_USM_OK)
    return InStatus::decrypt_failed;
  // May be a view into `plain`, which therefore has to live until the scoped PDU, or its request
  // id, has been read.
  const View scoped = priv ? View(plain) : m.msg_data;
  if (parse_scoped(scoped, priv, r.scoped) != ber::Error::none) {
    // The caller may still place the broken answer by its msgID and request id.
    out.msg_id = m.msg_id;
    out.unreadable_request_id = answer_request_id(scoped);
    return InStatus::scoped_error;
  }
  r.msg_id = m.msg_id;
  r.boots = m.boots;
  r.time = m.time;
  r.engine_id.assign(m.engine_id.begin(), m.engine_id.end());
  r.user_name.assign(m.user_name.begin(), m.user_name.end());
  out = std::move(r);
  return InStatus::ok;
}

}  // namespace snmp::mpv3
