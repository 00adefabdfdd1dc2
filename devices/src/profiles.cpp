/*
 * Edits the devices file and keeps the secrets of its credential sets apart from it, in the
 * keyring or in `in_memory_`. Each edit passes a lambda to change(), which loads the file afresh,
 * runs the lambda on a copy, checks the copy and writes it; `book_` and `damage_` then mirror the
 * result. Secrets are touched only after change() has succeeded, so a refused edit leaves them
 * alone. A keyring failure at that point becomes a notice, since the file is already saved. On
 * reading, a secret in memory wins over the keyring's.
 */
#include "devices/profiles.h"
#include "platform/process.h"

#include <utility>

#include "devices/fields.h"

namespace devices {

namespace {

constexpr SecretKind kKinds[] = {SecretKind::community, SecretKind::auth_password, SecretKind::priv_password};

// Tells which secrets a set uses. The callers skip or delete the other kinds, so a secret left
// over from before a set changed its version is not checked, looked up or stored.
bool needs(const CredentialSet& set, SecretKind kind) {
  switch (kind) {
    case SecretKind::community:
      return set.needs_community();
    case SecretKind::auth_password:
      return set.needs_auth_password();
    case SecretKind::priv_password:
      return set.needs_priv_password();
  }
  return false;
}

// Names at most five entries. With seven names, i reaches 5 after five were added, and the text
// ends ", and 2 more"; with five or fewer the loop runs out first.
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ", ";
    if (i == 5) return text + "and " + std::to_string(names.size() - 5) + " more";
    text += names[i];
  }
  return text;
}

}  // namespace

Profiles::Profiles(std::string path, std::unique_ptr<Keyring> keyring)
    : path_(std::move(path)), keyring_(std::move(keyring)) {
  reload();
}

Profiles::~Profiles() = default;

void Profiles::reload() {
  // Without a path there is nothing to load: the book is empty and counts as undamaged. change()
  // refuses to save in the same case.
  if (path_.empty()) {
    book_ = Book{};
    damage_.clear();
    return;
  }
  Loaded loaded = load_book(path_);
  book_ = std::move(loaded.book);
  damage_ = std::move(loaded.damage);
}

// The edit gets a Book to alter and returns an empty string to go on, or the reason to refuse. It
// may leave the Book half changed when it refuses, because that copy is then dropped.
template <typename Edit>
Change Profiles::change(Edit edit) {
  Change result;
  if (path_.empty()) {
    result.error = "there is no place for the devices file: neither XDG_CONFIG_HOME nor HOME is set";
    return result;
  }
  // Taken before the load and held until the return, so that reading, editing and writing are one
  // step under the lock. Loading before it would let another holder's save be overwritten.
  BookLock lock(path_);
  Loaded loaded = load_book(path_);
  // A copy, so that `loaded.book` still holds what the file says if the edit, the check or the
  // write fails.
  Book book = loaded.book;
  std::string error = edit(book);
  if (error.empty()) error = book.check();
  std::string kept_as;
  // A failed write leaves the file as it was, and says why in `error`.
  if (error.empty()) (void)save_book(path_, book, !loaded.damage.empty(), kept_as, error);
  // A failure still brings `book_` and `damage_` up to date with the file just read, so the caller
  // sees the present entries beside the error.
  if (!error.empty()) {
    book_ = std::move(loaded.book);
    damage_ = std::move(loaded.damage);
    result.error = std::move(error);
    return result;
  }
  if (!kept_as.empty()) {
    result.notices.push_back(loaded.damage + ". It was kept as " + kept_as + ", and a new devices file was begun.");
  }
  book_ = std::move(book);
  damage_.clear();
  result.ok = true;
  return result;
}

// An empty `old_name` adds a set; otherwise the set of that name is replaced, and renamed if
// `set.name` differs. Null `secrets` means leave the kept ones as they are, while an empty value
// inside `secrets` for a needed kind removes the one in the keyring.
Change Profiles::save_set(const CredentialSet& set, const std::string& old_name, const SetSecrets* secrets) {
  Change refused;
  if (std::string error = check_set(set); !error.empty()) {
    refused.error = std::move(error);
    return refused;
  }
  if (secrets != nullptr) {
    // Secrets are checked before the file is touched, so a bad pass phrase cannot leave a saved
    // set without it. Empty values pass: they mean that no secret is given.
    for (SecretKind kind : kKinds) {
      const SecretText& value = secret_of(*secrets, kind);
      if (!needs(set, kind) || value.empty()) continue;
      if (std::string error = check_secret(kind, value.text()); !error.empty()) {
        refused.error = std::move(error);
        return refused;
      }
    }
  }
  Change result = change([&](Book& book) -> std::string {
    if (old_name.empty()) {
      if (book.find_set(set.name) != nullptr) return "a credential set called " + set.name + " exists already";
      book.sets.push_back(set);
      return {};
    }
    CredentialSet* there = book.find_set(old_name);
    if (there == nullptr) return "there is no credential set called " + old_name;
    // Looked up only when the name changes; a set saved under its own name would otherwise collide
    // with itself.
    if (set.name != old_name && book.find_set(set.name) != nullptr) {
      return "a credential set called " + set.name + " exists already";
    }
    // Devices refer to a set by name, so a rename rewrites them in the same edit and no device is
    // left naming a set that is gone. `there` stays valid meanwhile, as nothing is added to
    // `book.sets`.
    for (Device& d : book.devices) {
      if (d.credentials != old_name) continue;
      d.credentials = set.name;
      // Its devices follow a set that changes between community and SNMPv3.
      if (!versions_agree(d.version, set)) d.version = set.version;
    }
    *there = set;
    return {};
  });
  if (!result.ok) return result;
  // The move comes first: the secrets given now are then stored under the new name, over the moved
  // ones. In the other order the old secrets would replace the new.
  if (!old_name.empty() && old_name != set.name) move_secrets(old_name, set.name, result);
  if (secrets != nullptr) keep_secrets(set.name, set, *secrets, result);
  return result;
}

Change Profiles::remove_set(const std::string& name) {
  Change result = change([&](Book& book) -> std::string {
    if (book.find_set(name) == nullptr) return "there is no credential set called " + name;
    if (const std::vector<std::string> users = book.devices_using(name); !users.empty()) {
      return "credential set " + name + " is used by " + (users.size() == 1 ? "device " : "devices ") + joined(users) +
             ": change or remove " + (users.size() == 1 ? "it" : "them") + " first";
    }
    // Runs after the check for users, so no device loses the set it names.
    std::erase_if(book.sets, [&](const CredentialSet& s) { return s.name == name; });
    return {};
  });
  if (!result.ok) return result;
  in_memory_.erase(name);
  std::string error;
  // No kind is given, so the secrets of the whole set go in one call.
  if (!keyring_->remove(name, std::nullopt, error)) {
    result.notices.push_back("The keyring's secrets of credential set " + name + " could not be removed: " + error +
                             ".");
  }
  return result;
}

Change Profiles::save_device(const Device& device, const std::string& old_name) {
  Change refused;
  Device kept = device;
  // The group is put in its normal form before the check, and `kept`, not `device`, is what gets
  // compared and saved.
  kept.group = normal_group(device.group);
  if (std::string error = check_device(kept); !error.empty()) {
    refused.error = std::move(error);
    return refused;
  }
  return change([&](Book& book) -> std::string {
    // A device may name no set. If it names one, the set must be in the book just loaded and their
    // versions must agree; this is checked under the lock, against the file's present sets.
    if (!kept.credentials.empty()) {
      const CredentialSet* set = book.find_set(kept.credentials);
      if (set == nullptr) return "there is no credential set called " + kept.credentials;
      if (!versions_agree(kept.version, *set)) {
        return "device " + kept.name + " is " + kept.version + " but credential set " + set->name + " is " +
               set->version;
      }
    }
    if (old_name.empty()) {
      if (book.find_device(kept.name) != nullptr) return "a device called " + kept.name + " exists already";
      book.devices.push_back(kept);
      return {};
    }
    Device* there = book.find_device(old_name);
    if (there == nullptr) return "there is no device called " + old_name;
    if (kept.name != old_name && book.find_device(kept.name) != nullptr) {
      return "a device called " + kept.name + " exists already";
    }
    *there = kept;
    return {};
  });
}

Change Profiles::remove_device(const std::string& name) {
  return change([&](Book& book) -> std::string {
    if (book.find_device(name) == nullptr) return "there is no device called " + name;
    std::erase_if(book.devices, [&](const Device& d) { return d.name == name; });
    return {};
  });
}

// Without `replace`, a single taken name refuses the whole merge: the entries already added went
// into change()'s copy, which is dropped. With it, taken entries are overwritten in place and
// listed in a notice.
Change Profiles::merge(const Book& other, bool replace) {
  std::vector<std::string> replaced;
  Change result = change([&](Book& book) -> std::string {
    std::vector<std::string> taken;
    for (const CredentialSet& s : other.sets) {
      if (CredentialSet* there = book.find_set(s.name)) {
        taken.push_back("credential set " + s.name);
        if (replace) *there = s;
      } else {
        book.sets.push_back(s);
      }
    }
    for (const Device& d : other.devices) {
      if (Device* there = book.find_device(d.name)) {
        taken.push_back("device " + d.name);
        if (replace) *there = d;
      } else {
        book.devices.push_back(d);
      }
    }
    if (!taken.empty() && !replace) return "these names are taken already: " + joined(taken);
    replaced = std::move(taken);
    return {};
  });
  if (result.ok && !replaced.empty()) result.notices.push_back("Replaced: " + joined(replaced) + ".");
  return result;
}

SetSecrets Profiles::secrets_of(const std::string& name, std::string& why) {
  why.clear();
  SetSecrets secrets;
  // Starts from the secrets in memory; the keyring is asked only for needed kinds still empty. A
  // set that is not in `book_` gets just what memory holds.
  if (const auto it = in_memory_.find(name); it != in_memory_.end()) secrets = it->second;
  const CredentialSet* set = book_.find_set(name);
  if (set == nullptr) return secrets;
  for (SecretKind kind : kKinds) {
    SecretText& value = secret_of(secrets, kind);
    if (!needs(*set, kind) || !value.empty()) continue;
    std::string error;
    // A lookup that finds nothing and leaves `error` empty means that no such secret is kept,
    // which is no failure; the loop goes on to the next kind.
    if (std::optional<SecretText> found = keyring_->lookup(name, kind, error)) {
      value = std::move(*found);
    } else if (!error.empty()) {
      // Once is enough: the next lookup would say the same.
      why = std::move(error);
      break;
    }
  }
  return secrets;
}

void Profiles::remember(const std::string& set, const SetSecrets& secrets) {
  if (!secrets.empty()) platform::keep_out_of_core_dumps();
  // Merges: an empty value in `secrets` leaves the one remembered earlier. The index creates an
  // entry when there is none, hence the erase below if nothing was filled in.
  SetSecrets& kept = in_memory_[set];
  for (SecretKind kind : kKinds) {
    if (!secret_of(secrets, kind).empty()) secret_of(kept, kind) = secret_of(secrets, kind);
  }
  if (kept.empty()) in_memory_.erase(set);
}

bool Profiles::keyring_available(std::string& why) { return keyring_->available(why); }

void Profiles::keep_secrets(const std::string& name, const CredentialSet& set, const SetSecrets& secrets,
                            Change& change) {
  std::string why;
  if (!keyring_->available(why)) {
    // Dropped before remember(), which merges and would otherwise keep old values where the new
    // ones are empty.
    in_memory_.erase(name);
    SetSecrets kept;
    for (SecretKind kind : kKinds) {
      if (needs(set, kind)) secret_of(kept, kind) = secret_of(secrets, kind);
    }
    remember(name, kept);
    change.notices.push_back(no_keyring_sentence(why));
    return;
  }
  // secrets_of() prefers memory, so a stale copy left here would hide what is stored in the
  // keyring below.
  in_memory_.erase(name);
  for (SecretKind kind : kKinds) {
    const SecretText& value = secret_of(secrets, kind);
    std::string error;
    if (needs(set, kind) && !value.empty()) {
      if (!keyring_->store(name, kind, value, error)) {
        // Only the kind that failed goes to memory. As remember() merges, a second failure in this
        // loop adds to the first.
        SetSecrets one;
        secret_of(one, kind) = value;
        remember(name, one);
        change.notices.push_back("The " + secret_label(kind) + " of credential set " + name +
                                 " could not be kept in the keyring (" + error + "): it is kept in memory only.");
      }
    } else if (!keyring_->remove(name, kind, error)) {
      change.notices.push_back("The " + secret_label(kind) + " of credential set " + name +
                               " could not be removed from the keyring: " + error + ".");
    }
  }
}

void Profiles::move_secrets(const std::string& from, const std::string& to, Change& change) {
  // Changing the key of the extracted node renames the entry without making another copy of the
  // secrets.
  if (auto node = in_memory_.extract(from)) {
    node.key() = to;
    in_memory_.insert(std::move(node));
  }
  std::string why;
  if (!keyring_->available(why)) return;
  for (SecretKind kind : kKinds) {
    std::string error;
    std::optional<SecretText> value = keyring_->lookup(from, kind, error);
    // The old item is removed only once the new one is stored, so a failed store leaves the secret
    // under its old name. A kind that was never kept gives no value and no error, and passes
    // silently.
    if (value && keyring_->store(to, kind, *value, error)) {
      (void)keyring_->remove(from, kind, error);
    } else if (!error.empty()) {
      change.notices.push_back("The " + secret_label(kind) + " of credential set " + from +
                               " could not be moved to its new name: " + error + ".");
    }
  }
}

}  // namespace devices
