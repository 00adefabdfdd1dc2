// The devices and credential sets of one user, as both front ends change
// them: the devices file for the records, the keyring for the secrets, and,
// when no keyring can keep them, memory for as long as this object lives.
//
// Every change reads the file again under its lock, applies itself to what
// is there now and writes it back, so a change made meanwhile by the other
// front end is kept.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/book_file.h"
#include "devices/keyring.h"
#include "devices/profile.h"
#include "devices/secret_text.h"

namespace devices {

// What a change did.
struct Change {
  bool ok = false;
  std::string error;  // why nothing was changed
  // What the operator should know although it worked: a damaged file kept
  // aside, secrets kept in memory only, secrets the keyring could not remove.
  std::vector<std::string> notices;
};

class Profiles {
 public:
  Profiles(std::string path, std::unique_ptr<Keyring> keyring);
  ~Profiles();
  Profiles(const Profiles&) = delete;
  Profiles& operator=(const Profiles&) = delete;

  const std::string& path() const { return path_; }
  // Reads the file again.
  void reload();
  const Book& book() const { return book_; }
  // Not empty: the file could not be read (its name and why); the book is
  // empty then, and the next change keeps the file aside before writing.
  const std::string& damage() const { return damage_; }

  // Adds the set, or replaces the one called `old_name` (a rename when the
  // names differ: its secrets and the devices that use it follow). With
  // `secrets`, the set's secrets become these (an empty one is removed);
  // without, those it has are kept.
  Change save_set(const CredentialSet& set, const std::string& old_name, const SetSecrets* secrets);
  // Removes the set and its secrets; refused while a device uses it.
  Change remove_set(const std::string& name);
  // Adds the device, or replaces the one called `old_name`.
  Change save_device(const Device& device, const std::string& old_name);
  Change remove_device(const std::string& name);
  // Adds every set and device of `other`; one whose name is taken is
  // refused (listed in the error) unless `replace`, and then listed in a
  // notice. Secrets are not part of it.
  Change merge(const Book& other, bool replace);

  // The secrets kept for the set: in memory first, then in the keyring.
  // `why` says (without a secret) when the keyring could not be asked.
  SetSecrets secrets_of(const std::string& set, std::string& why);
  // Keeps secrets for this object's life only, in memory (what was asked for
  // while no keyring could keep it). An empty one is not kept.
  void remember(const std::string& set, const SetSecrets& secrets);
  // Whether the keyring can keep secrets now; `why` when it cannot.
  bool keyring_available(std::string& why);
  Keyring& keyring() { return *keyring_; }

 private:
  // Reads the file under its lock, lets `edit` change the book (its answer
  // is the error, empty to go on) and writes it back.
  template <typename Edit>
  Change change(Edit edit);
  void keep_secrets(const std::string& set, const CredentialSet& record, const SetSecrets& secrets, Change& change);
  void move_secrets(const std::string& from, const std::string& to, Change& change);

  std::string path_;
  std::unique_ptr<Keyring> keyring_;
  Book book_;
  std::string damage_;
  std::map<std::string, SetSecrets> in_memory_;
};

}  // namespace devices
