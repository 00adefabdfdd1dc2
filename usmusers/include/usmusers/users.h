// SNMPv3 users changed on the device, over SNMP, in its user table
// (RFC 3414 usmUserTable): the pass phrases of the user a request goes out as
// (KeyChange, RFC 3414 section 5), a user cloned from another, a user
// deleted. Each says what it did, line by line, and checks the result with a
// request; nothing is left half done without saying so.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ops/device.h"
#include "snmp/cancel.h"

namespace usmusers {

// New pass phrases; nothing leaves that one as it is.
struct NewPassPhrases {
  std::optional<std::string> auth;
  std::optional<std::string> priv;
};

// Why a pass phrase is not taken as a new one (RFC 3414 11.2 asks for at
// least 8 characters; a zero byte would cut it short), or nothing.
std::optional<std::u16string> pass_phrase_problem(const std::string& pass_phrase);

// What became of one of the two pass phrases.
enum class Part { not_asked, changed, unchanged, unknown };

// Told line by line as the work goes on (on the calling thread).
using OnLine = std::function<void(const std::u16string& line)>;

struct ChangeResult {
  Part auth = Part::not_asked;
  Part priv = Part::not_asked;
  bool checked = false;  // a Get with the pass phrases the device now has was answered
  std::vector<std::u16string> lines;
  // Every pass phrase asked for was changed, and checked.
  bool ok() const;
};

// Changes the pass phrases of device.user_name, whose current ones the device
// holds, to the new ones: both KeyChange values (the new keys localized to the
// device's engine) in one SetRequest over authPriv, to the user's own
// columns (usmUserOwnAuthKeyChange, usmUserOwnPrivKeyChange), so that the
// device takes both or neither; then a Get with the new pass phrases. When
// the device's answer does not come, Gets with the new and the old pass
// phrases find out which it has. A user without privacy is refused: a key
// changed in the clear would be read by anyone who knew the old one.
ChangeResult change_pass_phrases(const ops::Device& device, const NewPassPhrases& new_ones,
                                 std::shared_ptr<snmp::Cancel> cancel, const OnLine& on_line);

struct UserResult {
  bool ok = false;
  std::vector<std::u16string> lines;
};

// Makes user `name` on the device as a clone of user `from` (usmUserCloneFrom
// with usmUserStatus createAndWait, then active): it gets the protocols and
// pass phrases of `from`. When `from` is device.user_name, new pass phrases
// for the clone may be given: they are set (usmUserAuthKeyChange and
// usmUserPrivKeyChange of its row, over authPriv) before it is made active,
// and a Get as the clone checks them. A row that could not be completed is
// destroyed again, and the lines say so.
UserResult clone_user(const ops::Device& device, const std::string& name, const std::string& from,
                      const NewPassPhrases& for_clone, std::shared_ptr<snmp::Cancel> cancel, const OnLine& on_line);

// Deletes user `name` on the device (usmUserStatus destroy), then asks as
// that user whether the device still knows it.
UserResult delete_user(const ops::Device& device, const std::string& name, std::shared_ptr<snmp::Cancel> cancel,
                       const OnLine& on_line);

// Why a user name is not one the user table takes (1 to 32 bytes), or nothing.
std::optional<std::u16string> user_name_problem(const std::string& name);

}  // namespace usmusers
