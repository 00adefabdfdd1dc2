/*
 * Changes, clones and deletes SNMPv3 users by writing to the device's user table. Each operation
 * checks its input before any traffic, connects to learn the engine ID, which is needed for the
 * row OIDs and the localized keys, sends its SetRequests, and then asks the device with a separate
 * session what holds now. send_set() sorts the answers into kinds, because a refusal means nothing
 * changed while a missing answer leaves that open. The lines told to the caller are gathered in
 * the result as well, and failures are returned there rather than thrown.
 */
#include "usmusers/users.h"

#include <array>
#include <string_view>
#include <utility>

#include "ops/destination.h"
#include "ops/session.h"
#include "present/utf.h"
#include "ops/v3/failure.h"
#include "ops/widen.h"
#include "snmp/snmp_pp.h"

namespace usmusers {

namespace {

// usmUserEntry (RFC 3414 5) and the columns used here.
constexpr std::string_view kUserEntry = "1.3.6.1.6.3.15.1.2.2.1";
enum Column : int {
  kSecurityName = 3,
  kCloneFrom = 4,
  kAuthKeyChange = 6,
  kOwnAuthKeyChange = 7,
  kPrivKeyChange = 9,
  kOwnPrivKeyChange = 10,
  kStatus = 13,
};
// RowStatus (RFC 2579).
constexpr int kActive = 1;
// createAndWait makes the row without putting it in use, which gives clone_user() room to set the
// keys before it writes kActive.
constexpr int kCreateAndWait = 5;
constexpr int kDestroy = 6;
constexpr std::size_t kMinPassPhrase = 8;
constexpr std::size_t kMaxUserName = 32;

constexpr std::string_view kSysUpTime = "1.3.6.1.2.1.1.3.0";

std::u16string u(std::string_view utf8) { return present::utf16_invalid_bytes_replaced(utf8); }
std::u16string place(const ops::Device& d) { return u(ops::device_place(d.address, d.port)); }
std::u16string quoted(std::string_view utf8) { return u"\"" + u(utf8) + u"\""; }

std::u16string column_name(std::uint32_t column) {
  switch (column) {
    case kSecurityName: return u"usmUserSecurityName";
    case kCloneFrom: return u"usmUserCloneFrom";
    case kAuthKeyChange: return u"usmUserAuthKeyChange";
    case kOwnAuthKeyChange: return u"usmUserOwnAuthKeyChange";
    case kPrivKeyChange: return u"usmUserPrivKeyChange";
    case kOwnPrivKeyChange: return u"usmUserOwnPrivKeyChange";
    case kStatus: return u"usmUserStatus";
    // A column not named here can still come back in a device's error, so it is shown by its
    // number.
    default: return u"usmUserEntry." + ops::widen(std::to_string(column));
  }
}

// The instance of `column` in the row of user `name` at engine `engine`:
// both indexes are strings, each its length and its bytes.
snmp::Oid row_oid(int column, const snmp::OctetStr& engine, const std::string& name) {
  // For the status of user "bob" at the engine 80 00 00 00 01 the text is kUserEntry followed by
  // .13.5.128.0.0.0.1.3.98.111.98: the column, 5 engine bytes, then 3 name bytes.
  std::string text = std::string(kUserEntry) + "." + std::to_string(column) + "." + std::to_string(engine.len());
  for (std::size_t i = 0; i < engine.len(); ++i) text += "." + std::to_string(engine.data()[i]);
  text += "." + std::to_string(name.size());
  // Read as unsigned char, since a byte above 127 would otherwise come out as a negative arc where
  // char is signed.
  for (unsigned char c : name) text += "." + std::to_string(c);
  return snmp::Oid(text.c_str());
}

snmp::Vb integer(const snmp::Oid& oid, int value) {
  snmp::Vb vb(oid);
  vb.set_int32(value);
  return vb;
}

snmp::Vb octets(const snmp::Oid& oid, const snmp::OctetStr& value) {
  snmp::Vb vb(oid);
  // Copied by length, because a KeyChange value is binary and may hold zero bytes.
  vb.set_octets(snmp::sNMP_SYNTAX::OCTETS, std::vector<std::uint8_t>(value.data(), value.data() + value.len()));
  return vb;
}

// A session to the device whose engine is known.
struct Link {
  // Null when connecting failed; `problem` then says why and `engine` is not filled. Callers test
  // this before they use the other fields.
  std::unique_ptr<ops::Session> session;
  snmp::OctetStr engine;
  std::u16string problem;  // why there is none
  bool stopped = false;
};

// Opens the session and runs engine discovery on it. A failed discovery drops the session again,
// so a caller never gets one without its engine ID.
Link connect(const ops::Device& device, const std::shared_ptr<snmp::Cancel>& cancel) {
  Link link;
  link.session = ops::open_device_session(device, cancel, link.problem);
  if (!link.session) {
    while (!link.problem.empty() && link.problem.back() == u'\n') link.problem.pop_back();
    return link;
  }
  snmp::EngineReport report;
  const int status = link.session->discover(report);
  if (status == snmp::SNMP_CLASS_SUCCESS) {
    link.engine = report.engine_id;
    return link;
  }
  link.stopped = status == snmp::SNMP_CLASS_SHUTDOWN;
  link.problem = status == snmp::SNMP_CLASS_TIMEOUT
                     ? u"nothing answered at " + place(device)
                     : u(snmp::Snmp::error_msg(status));
  link.session.reset();
  return link;
}

// What the device made of a SetRequest.
struct SetOutcome {
  // After no_answer or stopped the device may have carried out the request all the same; after
  // refused or report it did not. Callers choose between giving up and finding out by this
  // difference.
  enum class Kind { taken, refused, report, no_answer, stopped, not_sent } kind = Kind::not_sent;
  std::u16string why;  // for all but taken
};

// The order of the tests matters. A Report can arrive with a success status, as delete_user() also
// expects, so it is looked for before success is taken to mean that the device made the change.
SetOutcome send_set(ops::Session& session, const std::vector<snmp::Vb>& bindings) {
  snmp::Pdu pdu = session.request(bindings.data(), static_cast<int>(bindings.size()));
  const int status = session.set(pdu);
  SetOutcome out;
  if (status == snmp::SNMP_CLASS_SHUTDOWN) {
    out.kind = SetOutcome::Kind::stopped;
    out.why = u"stopped while waiting for the device's answer";
  } else if (status == snmp::SNMP_CLASS_TIMEOUT) {
    out.kind = SetOutcome::Kind::no_answer;
    out.why = u"no answer came";
  } else if (pdu.get_type() == snmp::sNMP_PDU_REPORT) {
    out.kind = SetOutcome::Kind::report;
    snmp::Vb counter;
    // The first binding of a Report is the counter the device raised, and its OID tells the cause.
    out.why = pdu.get_vb(counter, 0) ? ops::v3_failure_sentence(counter.get_oid())
                                     : std::u16string(u"the device answered with an empty report");
  } else if (status >= 1 && status <= 18 && pdu.get_type() == snmp::sNMP_PDU_RESPONSE) {
    out.kind = SetOutcome::Kind::refused;
    // The failing binding's column, from its OID.
    std::u16string where;
    snmp::Vb failing;
    // The error index counts from 1 and get_vb() from 0; an index of 0 points at no binding, and
    // the sentence then names no column.
    const int index = pdu.get_error_index();
    // usmUserEntry has 11 arcs; the column is the twelfth.
    if (index >= 1 && pdu.get_vb(failing, index - 1) && failing.get_oid().len() > 11)
      where = u" on " + column_name(failing.get_oid()[11]);
    out.why = u"the device refused it: " + ops::widen(snmp::error_status_name(status)) + where;
    // These are inconsistentName, noAccess, authorizationError, notWritable and noCreation:
    // answers about who may write or create here, not about the value sent. Other errors get no
    // such hint.
    if (status == 18 || status == 6 || status == 16 || status == 17 || status == 11)
      out.why += u" (the device lets no one change this over SNMP, or not this user: net-snmp's agent, for one, "
                 u"refuses it for users its configuration file creates)";
  } else if (status == snmp::SNMP_CLASS_SUCCESS) {
    out.kind = SetOutcome::Kind::taken;
  } else {
    // `kind` keeps its initial not_sent here.
    out.why = u"not sent: " + u(snmp::Snmp::error_msg(status));
  }
  return out;
}

// Whether the device answers a Get of sysUpTime.0 as `device` (authenticated,
// whatever its error status).
bool answers(const ops::Device& device, const std::shared_ptr<snmp::Cancel>& cancel) {
  std::u16string problem;
  const std::unique_ptr<ops::Session> session = ops::open_device_session(device, cancel, problem);
  if (!session) return false;
  const snmp::Vb vb{snmp::Oid(std::string(kSysUpTime).c_str())};
  snmp::Pdu pdu = session->request(&vb, 1);
  const int status = session->get(pdu);
  // The PDU type decides: a device that rejects the user or the keys sends a Report, which must
  // not count as an answer. A Response with an error such as noAccess does count, since it shows
  // that the keys were accepted.
  return status >= 0 && status <= 18 && pdu.get_type() == snmp::sNMP_PDU_RESPONSE;
}

// Works on its own copy, so the caller keeps the old pass phrases for comparison; a part without a
// new one stays as it was.
ops::Device with_pass_phrases(ops::Device d, const NewPassPhrases& p) {
  if (p.auth) d.auth_password = *p.auth;
  if (p.priv) d.priv_password = *p.priv;
  return d;
}

// The KeyChange value for one of a user's keys: with `priv`, the privacy
// key; otherwise the authentication key.
std::optional<snmp::OctetStr> key_change(const ops::UsmParams& user, bool priv, const std::string& new_pass,
                                         const snmp::OctetStr& engine) {
  snmp::OctetStr value;
  // The authentication protocol is passed for both keys, since its hash also derives the privacy
  // key. SNMP_PRIVPROTOCOL_NONE asks for the authentication key. The new pass phrase goes in as a
  // C string, so it has to have passed pass_phrase_problem(), which turns down zero bytes.
  const int status = snmp::make_key_change(user.auth_protocol, priv ? user.priv_protocol : snmp::SNMP_PRIVPROTOCOL_NONE,
                                           priv ? user.priv_password : user.auth_password,
                                           snmp::OctetStr(new_pass.c_str()), engine, value);
  if (status != snmp::SNMPv3_USM_OK) return std::nullopt;
  return value;
}

// The KeyChange bindings that give `name` the new pass phrases, from the keys
// of `user`: to the row's own columns (a user changing its own), or to the
// plain ones. Nothing when a key cannot be made.
std::optional<std::vector<snmp::Vb>> key_change_bindings(const ops::UsmParams& user, const NewPassPhrases& new_ones,
                                                         const snmp::OctetStr& engine, const std::string& name,
                                                         bool own) {
  std::vector<snmp::Vb> bindings;
  // Authentication first, then privacy, one binding for each pass phrase given. Thus there are at
  // most two, and change_pass_phrases() reads a count of 2 as both.
  for (const bool priv : {false, true}) {
    const std::optional<std::string>& pass = priv ? new_ones.priv : new_ones.auth;
    if (!pass) continue;
    const std::optional<snmp::OctetStr> value = key_change(user, priv, *pass, engine);
    // One key that cannot be made drops the whole list, so that half a change is never sent.
    if (!value) return std::nullopt;
    const int column = priv ? (own ? kOwnPrivKeyChange : kPrivKeyChange) : (own ? kOwnAuthKeyChange : kAuthKeyChange);
    bindings.push_back(octets(row_oid(column, engine, name), *value));
  }
  return bindings;
}

// Passes each line on at once and keeps it for the result. It holds only a reference to the
// callback, which has to outlive it.
class Lines {
 public:
  explicit Lines(const OnLine& on_line) : on_line_(on_line) {}
  void say(std::u16string line) {
    // The callback comes first, because the line is moved away below. An empty callback is
    // allowed.
    if (on_line_) on_line_(line);
    lines_.push_back(std::move(line));
  }
  // Hands the lines over and leaves none here, so it is called once, just before the result is
  // returned.
  std::vector<std::u16string> take() { return std::move(lines_); }

 private:
  const OnLine& on_line_;
  std::vector<std::u16string> lines_;
};

std::u16string part_line(std::u16string_view what, Part part) {
  switch (part) {
    case Part::changed: return std::u16string(what) + u": changed.";
    case Part::unchanged: return std::u16string(what) + u": not changed.";
    case Part::unknown: return std::u16string(what) + u": not known whether it was changed.";
    case Part::not_asked: break;
  }
  return std::u16string(what) + u": left as it was.";
}

}  // namespace

std::optional<std::u16string> pass_phrase_problem(const std::string& pass_phrase) {
  if (pass_phrase.find('\0') != std::string::npos) return u"A pass phrase holds no zero byte.";
  if (pass_phrase.size() < kMinPassPhrase) return u"A pass phrase has at least 8 characters (RFC 3414 11.2).";
  return std::nullopt;
}

std::optional<std::u16string> user_name_problem(const std::string& name) {
  if (name.empty() || name.size() > kMaxUserName) return u"A user name has 1 to 32 bytes.";
  if (name.find('\0') != std::string::npos) return u"A user name holds no zero byte.";
  return std::nullopt;
}

// True needs at least one part asked for, no asked part unchanged or unknown, and an answered
// check. When the old pass phrases turn out to hold, `checked` is true but the part is unchanged,
// so this is false.
bool ChangeResult::ok() const {
  const auto done = [](Part p) { return p == Part::not_asked || p == Part::changed; };
  return (auth != Part::not_asked || priv != Part::not_asked) && done(auth) && done(priv) && checked;
}

ChangeResult change_pass_phrases(const ops::Device& device, const NewPassPhrases& new_ones,
                                 std::shared_ptr<snmp::Cancel> cancel, const OnLine& on_line) {
  ChangeResult result;
  Lines lines(on_line);
  // Both keys travel in one SetRequest, which a device applies as a whole, so the parts asked for
  // share one fate and the others stay not_asked.
  const auto asked_parts = [&](Part p) {
    if (new_ones.auth) result.auth = p;
    if (new_ones.priv) result.priv = p;
  };
  // For the cases where the device cannot have taken the change. Where that is open, the parts are
  // set to unknown instead.
  const auto give_up = [&](std::u16string why) {
    asked_parts(Part::unchanged);
    lines.say(u"Nothing was changed: " + why);
    result.lines = lines.take();
    return result;
  };
  if (!new_ones.auth && !new_ones.priv) return give_up(u"no new pass phrase was given.");
  if (device.version != snmp::version3) return give_up(u"pass phrases are SNMPv3's.");
  if (device.auth_protocol == "None" || device.priv_protocol == "None")
    return give_up(u"a pass phrase is changed over authPriv only: a key changed in the clear would be read by "
                   u"anyone who knew the old one.");
  for (const std::optional<std::string>* p : {&new_ones.auth, &new_ones.priv})
    if (*p)
      if (const auto problem = pass_phrase_problem(**p)) return give_up(*problem);

  Link link = connect(device, cancel);
  if (!link.session) return give_up(link.problem + u".");
  // The session's own parameters supply the old keys. `own` is true because the user changes its
  // own row, through the columns meant for that.
  const std::optional<std::vector<snmp::Vb>> bindings =
      key_change_bindings(link.session->usm(), new_ones, link.engine, device.user_name, true);
  if (!bindings) return give_up(u"the new key could not be made for these protocols.");
  const std::u16string what = bindings->size() == 2 ? u"both pass phrases" : new_ones.auth ? u"the authentication pass phrase" : u"the privacy pass phrase";
  lines.say(u"Changing " + what + u" of " + quoted(device.user_name) + u" on " + place(device) + u" (one SetRequest over authPriv)...");
  const SetOutcome set = send_set(*link.session, *bindings);
  // This session still uses the old pass phrases; the checks below open sessions of their own.
  link.session.reset();

  const ops::Device changed = with_pass_phrases(device, new_ones);
  switch (set.kind) {
    case SetOutcome::Kind::refused:
    case SetOutcome::Kind::report:
    case SetOutcome::Kind::not_sent:
      return give_up(set.why + (set.kind == SetOutcome::Kind::report ? u" The pass phrases are as they were." : u"."));
    case SetOutcome::Kind::stopped:
      // The user asked to stop, so no checking Get is sent, and the state can only be given as
      // unknown.
      asked_parts(Part::unknown);
      lines.say(u"Stopped after the change was sent: whether the device took it is not known; a Get with the new "
                u"pass phrases tells.");
      result.lines = lines.take();
      return result;
    case SetOutcome::Kind::taken:
      lines.say(u"The device took the change.");
      break;
    case SetOutcome::Kind::no_answer:
      lines.say(u"No answer to the change came: the pass phrases the device has now are looked for.");
      break;
  }
  // The check, and for a change without an answer the finding out.
  if (answers(changed, cancel)) {
    // An answer with the new pass phrases settles it, even if the answer to the SetRequest itself
    // was lost.
    asked_parts(Part::changed);
    result.checked = true;
  } else if (cancel && cancel->triggered()) {
    // Tested before the old pass phrases are tried: a Get that was cancelled also counts as not
    // answered and would be mistaken for a sign about the keys.
    asked_parts(Part::unknown);
    lines.say(u"Stopped before the new pass phrases were checked.");
  } else if (answers(device, cancel)) {
    // The check did succeed here, with the pass phrases the device has, so `checked` is true; ok()
    // stays false because the parts are unchanged.
    asked_parts(Part::unchanged);
    result.checked = true;
    lines.say(u"A Get with the new pass phrases is not answered, one with the old ones is: the device still has the "
              u"old pass phrases.");
  } else {
    asked_parts(Part::unknown);
    lines.say(u"Neither a Get with the new pass phrases nor one with the old ones is answered: which the device has "
              u"is not known.");
  }
  if (result.auth != Part::not_asked) lines.say(part_line(u"Authentication pass phrase", result.auth));
  if (result.priv != Part::not_asked) lines.say(part_line(u"Privacy pass phrase", result.priv));
  if (result.ok()) lines.say(u"Checked: a Get with the new pass phrases is answered.");
  result.lines = lines.take();
  return result;
}

// Creates the row inactive, sets new keys in it if asked, then makes it active. A step that fails
// once the row exists goes through undo(), so that no half-made user stays behind unnoticed;
// give_up() serves the steps before that.
UserResult clone_user(const ops::Device& device, const std::string& name, const std::string& from,
                      const NewPassPhrases& for_clone, std::shared_ptr<snmp::Cancel> cancel, const OnLine& on_line) {
  UserResult result;
  Lines lines(on_line);
  const auto give_up = [&](const std::u16string& why) {
    lines.say(u"User " + quoted(name) + u" was not created: " + why);
    result.lines = lines.take();
    return result;
  };
  if (device.version != snmp::version3) return give_up(u"users are SNMPv3's.");
  for (const std::string* n : {&name, &from})
    if (const auto problem = user_name_problem(*n)) return give_up(*problem);
  if (name == from) return give_up(u"a user is cloned from another one.");
  // With no new pass phrase the clone simply shares those of `from`, which may then be any user,
  // and the key steps are skipped.
  const bool keyed = for_clone.auth || for_clone.priv;
  if (keyed && from != device.user_name)
    return give_up(u"new pass phrases are given to a clone of the user the request goes out as only (its old "
                   u"ones must be known).");
  if (keyed && (device.auth_protocol == "None" || device.priv_protocol == "None"))
    return give_up(u"pass phrases are set over authPriv only.");
  for (const std::optional<std::string>* p : {&for_clone.auth, &for_clone.priv})
    if (*p)
      if (const auto problem = pass_phrase_problem(**p)) return give_up(*problem);

  lines.say(u"Creating " + quoted(name) + u" on " + place(device) +
            u" as a clone of " + quoted(from) + u"...");
  Link link = connect(device, cancel);
  if (!link.session) return give_up(link.problem + u".");
  const snmp::Oid status = row_oid(kStatus, link.engine, name);
  snmp::Vb pointer(row_oid(kCloneFrom, link.engine, name));
  // The clone source is given as a pointer to a row: the OID of usmUserSecurityName in the row of
  // `from`, not the name itself.
  pointer.set_oid_value(row_oid(kSecurityName, link.engine, from));
  // Both bindings go in one SetRequest, so the row does not come into being without its source.
  SetOutcome made = send_set(*link.session, {integer(status, kCreateAndWait), pointer});
  if (made.kind != SetOutcome::Kind::taken) {
    // The device may have made the row although no answer was seen, so the line tells the operator
    // what could be left there.
    if (made.kind == SetOutcome::Kind::no_answer || made.kind == SetOutcome::Kind::stopped)
      return give_up(made.why + u"; should the device have taken it, the row waits, not active, to be deleted.");
    return give_up(made.why + u".");
  }
  lines.say(u"Row made for " + quoted(name) + u", cloned from " + quoted(from) + u".");
  // A row that cannot be completed goes again, said so.
  const auto undo = [&](const std::u16string& why) {
    // Sent over the same session, which is why that session stays open until the row is active.
    const SetOutcome gone = send_set(*link.session, {integer(status, kDestroy)});
    lines.say(why);
    lines.say(gone.kind == SetOutcome::Kind::taken
                  ? u"The unfinished row of " + quoted(name) + u" was deleted again: nothing is left."
                  : u"The unfinished row of " + quoted(name) + u" could not be deleted (" + gone.why +
                        u"): it is left, not active; delete the user.");
    result.lines = lines.take();
    return result;
  };
  if (keyed) {
    // The clone's keys are those of the user the session goes out as.
    const std::optional<std::vector<snmp::Vb>> bindings =
        key_change_bindings(link.session->usm(), for_clone, link.engine, name, false);
    if (!bindings) return undo(u"The new keys could not be made for these protocols.");
    const SetOutcome keys = send_set(*link.session, *bindings);
    // The row is not active yet, so the clone does not come into use with the pass phrases of
    // `from` when others were asked for.
    if (keys.kind != SetOutcome::Kind::taken) return undo(u"The clone's pass phrases were not set: " + keys.why + u".");
    lines.say(u"The clone's new pass phrases were set.");
  }
  const SetOutcome active = send_set(*link.session, {integer(status, kActive)});
  // A lost answer counts as a failure too: the row is then destroyed even if the device had made
  // it active.
  if (active.kind != SetOutcome::Kind::taken) return undo(u"The clone was not made active: " + active.why + u".");
  link.session.reset();
  lines.say(u"User " + quoted(name) + u" created" +
            (keyed ? u"." : u": its protocols and pass phrases are those of " + quoted(from) + u"."));
  // This stands without a check when `from` is some other user, whose pass phrases are not known
  // here. Otherwise the Get below can take it back.
  result.ok = true;
  // A Get as the clone, when its pass phrases are known here.
  if (from == device.user_name) {
    // The clone has the protocols and pass phrases of the requesting user, apart from the new ones
    // given, so that device entry with another user name is enough to ask as the clone.
    ops::Device clone = with_pass_phrases(device, for_clone);
    clone.user_name = name;
    if (answers(clone, cancel)) {
      lines.say(u"Checked: a Get as " + quoted(name) + u" is answered.");
    } else {
      result.ok = false;
      lines.say(u"But a Get as " + quoted(name) + u" is not answered.");
    }
  }
  result.lines = lines.take();
  return result;
}

// Success is judged by the probe at the end, not by the answer to the SetRequest: the device has
// to say that it does not know the name. A user that never existed can therefore also end as
// deleted, if the device takes the destroy.
UserResult delete_user(const ops::Device& device, const std::string& name, std::shared_ptr<snmp::Cancel> cancel,
                       const OnLine& on_line) {
  UserResult result;
  Lines lines(on_line);
  const auto give_up = [&](const std::u16string& why) {
    lines.say(u"User " + quoted(name) + u" was not deleted: " + why);
    result.lines = lines.take();
    return result;
  };
  if (device.version != snmp::version3) return give_up(u"users are SNMPv3's.");
  if (const auto problem = user_name_problem(name)) return give_up(*problem);
  lines.say(u"Deleting " + quoted(name) + u" on " + place(device) + u"...");
  Link link = connect(device, cancel);
  if (!link.session) return give_up(link.problem + u".");
  const SetOutcome gone = send_set(*link.session, {integer(row_oid(kStatus, link.engine, name), kDestroy)});
  link.session.reset();
  // A missing answer is no reason to give up, since the probe below can still show that the user
  // is gone.
  if (gone.kind != SetOutcome::Kind::taken && gone.kind != SetOutcome::Kind::no_answer)
    return give_up(gone.why + u".");
  if (gone.kind == SetOutcome::Kind::no_answer) lines.say(u"No answer to the deletion came.");
  // Asked as the user, with no secret: an unknown user name is the proof.
  ops::Device probe = device;
  // USM looks up the user name before it compares security levels. A deleted user thus brings the
  // unknown user name report, while one still there brings another report or an answer, and no
  // pass phrase of that user is needed. This also works when the request deleted the very user it
  // went out as.
  probe.user_name = name;
  probe.auth_protocol = "None";
  probe.priv_protocol = "None";
  probe.auth_password.clear();
  probe.priv_password.clear();
  std::u16string problem;
  const std::unique_ptr<ops::Session> session = ops::open_device_session(probe, cancel, problem);
  // Stays false when no session opens or nothing answers, so silence is never taken as proof of
  // the deletion.
  bool unknown = false;
  if (session) {
    const snmp::Vb vb{snmp::Oid(std::string(kSysUpTime).c_str())};
    snmp::Pdu pdu = session->request(&vb, 1);
    snmp::Vb counter;
    // Here the Report is the answer hoped for, and get() gives it with a success status; the cause
    // read from its counter sets an unknown user apart from other failures.
    unknown = session->get(pdu) == snmp::SNMP_CLASS_SUCCESS && pdu.get_type() == snmp::sNMP_PDU_REPORT &&
              pdu.get_vb(counter, 0) && ops::v3_cause(counter.get_oid()) == ops::V3Cause::unknown_user_name;
  }
  if (unknown) {
    lines.say(u"User " + quoted(name) + u" deleted: the device no longer knows it.");
    result.ok = true;
  } else {
    // The wording follows what the device said to the deletion: a contradiction if it took it,
    // otherwise an open question.
    lines.say(gone.kind == SetOutcome::Kind::taken
                  ? u"The device took the deletion, but still seems to know " + quoted(name) + u"."
                  : u"Whether the device deleted " + quoted(name) + u" is not known.");
  }
  result.lines = lines.take();
  return result;
}

}  // namespace usmusers
