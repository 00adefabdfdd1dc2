// The Secret Service through libsecret. Each call has a time bound: a
// keyring that asks a person to unlock it and gets no answer ends the call
// as failed instead of holding the program.
//
// libsecret, and GLib with it, is loaded when a keyring is first asked for,
// not at the program's start: most runs of the command line never touch the
// keyring, and loading those libraries costs every process a few ms.
#include <dlfcn.h>
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "devices/keyring.h"
#include "platform/process.h"

namespace devices {

namespace {

// Libsecret matches items on the schema's name as well as on the attributes, as the flags do not
// turn that off. Changing the name or an attribute here would leave the items already stored out
// of reach. The entry with a null name ends the list.
const SecretSchema kSchema = {
    "com.brellix.SnmpBrowser.CredentialSet",
    SECRET_SCHEMA_NONE,
    {
        {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"credential-set", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"secret", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

constexpr const char* kApplication = "snmp-browser";

// The libsecret and GLib calls this file makes, found in the library loaded.
struct Api {
  // `decltype` does not evaluate its operand, so the headers give each pointer its exact type
  // without the program being linked to the libraries.
  decltype(&::g_cancellable_new) cancellable_new;
  decltype(&::g_cancellable_cancel) cancellable_cancel;
  decltype(&::g_object_unref) object_unref;
  decltype(&::g_error_free) error_free;
  decltype(&::g_hash_table_new_full) hash_table_new_full;
  decltype(&::g_hash_table_insert) hash_table_insert;
  decltype(&::g_hash_table_unref) hash_table_unref;
  decltype(&::g_str_hash) str_hash;
  decltype(&::g_str_equal) str_equal;
  decltype(&::g_free) free;
  decltype(&::g_strndup) strndup;
  decltype(&::g_list_append) list_append;
  decltype(&::g_list_free) list_free;
  decltype(&::secret_service_get_sync) service_get_sync;
  decltype(&::secret_service_unlock_sync) service_unlock_sync;
  decltype(&::secret_collection_for_alias_sync) collection_for_alias_sync;
  decltype(&::secret_collection_get_locked) collection_get_locked;
  decltype(&::secret_password_storev_sync) password_storev_sync;
  decltype(&::secret_password_lookupv_sync) password_lookupv_sync;
  decltype(&::secret_password_clearv_sync) password_clearv_sync;
  decltype(&::secret_password_free) password_free;
};

// The field passed in settles the type of the cast, so the name and the field must belong
// together: the compiler cannot notice a mismatch. A missing symbol leaves the field null.
template <typename Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// The calls, or null (and why in *why) when libsecret cannot be loaded.
const Api* api(std::string* why) {
  // A local static is built once, on the first call, even when several threads arrive together. A
  // failed load is remembered too, and is not tried again in this process.
  static const struct Loaded {
    Api api{};
    std::string failure;
    Loaded() {
      // RTLD_NOW makes unresolved symbols fail here, where it can be reported, and not at a later
      // call.
      void* library = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
      if (library == nullptr) {
        const char* error = ::dlerror();
        failure = "libsecret cannot be loaded: " + std::string(error != nullptr ? error : "not found");
        return;
      }
      // dlsym() also searches the libraries that the given one depends on, so GLib's calls are
      // found through libsecret's handle. The chain stops at the first missing name and leaves the
      // later fields null; api() then answers null, so such a table is not handed out.
      const bool all =
          find(library, "g_cancellable_new", api.cancellable_new) &&
          find(library, "g_cancellable_cancel", api.cancellable_cancel) &&
          find(library, "g_object_unref", api.object_unref) && find(library, "g_error_free", api.error_free) &&
          find(library, "g_hash_table_new_full", api.hash_table_new_full) &&
          find(library, "g_hash_table_insert", api.hash_table_insert) &&
          find(library, "g_hash_table_unref", api.hash_table_unref) && find(library, "g_str_hash", api.str_hash) &&
          find(library, "g_str_equal", api.str_equal) && find(library, "g_free", api.free) &&
          find(library, "g_strndup", api.strndup) && find(library, "g_list_append", api.list_append) &&
          find(library, "g_list_free", api.list_free) &&
          find(library, "secret_service_get_sync", api.service_get_sync) &&
          find(library, "secret_service_unlock_sync", api.service_unlock_sync) &&
          find(library, "secret_collection_for_alias_sync", api.collection_for_alias_sync) &&
          find(library, "secret_collection_get_locked", api.collection_get_locked) &&
          find(library, "secret_password_storev_sync", api.password_storev_sync) &&
          find(library, "secret_password_lookupv_sync", api.password_lookupv_sync) &&
          find(library, "secret_password_clearv_sync", api.password_clearv_sync) &&
          find(library, "secret_password_free", api.password_free);
      // The library stays loaded for the program's life: GLib cannot be unloaded.
      if (!all) failure = "libsecret lacks a call this program needs";
    }
  } loaded;
  if (!loaded.failure.empty()) {
    if (why != nullptr) *why = loaded.failure;
    return nullptr;
  }
  return &loaded.api;
}

// Only reached once api() has answered.
const Api& lib() { return *api(nullptr); }

// Whether a session bus is there to talk to, without starting one: GDBus
// would otherwise try to launch a bus of its own for an X display.
bool session_bus_present() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // An address that is set counts as present without being tried; a dead one shows up later as a
  // failed call.
  if (address != nullptr && address[0] != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return false;
  struct stat st {};
  // The customary place of the bus when no address is set: XDG_RUNTIME_DIR=/run/user/1000 gives
  // /run/user/1000/bus, which must be a socket.
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A cancellable that cancels itself when the bound passes first.
class Bound {
 public:
  explicit Bound(int seconds) : cancellable_(lib().cancellable_new()) {
    // Started in the body, when the mutex, the condition variable and the flags are all built,
    // because the thread uses them at once.
    watcher_ = std::thread([this, seconds] {
      std::unique_lock lock(mutex_);
      // The predicate covers both a false wake-up and a Bound that ends before the thread first
      // waits: `done_` is then already true and the wait returns at once.
      if (!done_cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
        // Set before cancelling, so that when the cancelled call returns, timed_out() tells the
        // bound's end from other failures.
        timed_out_ = true;
        lib().cancellable_cancel(cancellable_);
      }
    });
  }
  ~Bound() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    // The join must come before the unref: until the thread has ended it may still cancel the
    // object.
    watcher_.join();
    lib().object_unref(cancellable_);
  }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;

  GCancellable* get() const { return cancellable_; }
  bool timed_out() {
    std::lock_guard lock(mutex_);
    return timed_out_;
  }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool timed_out_ = false;
  std::thread watcher_;
};

// Takes the error's message and frees it.
std::string message_of(GError* error, Bound& bound, int seconds) {
  // Asked first, because after a timeout the error would only say that the call was cancelled. The
  // error is still freed here, as the caller gives it up in either case.
  if (bound.timed_out()) {
    if (error != nullptr) lib().error_free(error);
    return "no answer within " + std::to_string(seconds) + " s (is the keyring waiting to be unlocked?)";
  }
  if (error == nullptr) return "failed";
  std::string text = error->message != nullptr ? error->message : "failed";
  lib().error_free(error);
  return text;
}

class Attributes {
 public:
  Attributes(std::string_view set, std::optional<SecretKind> kind)
      : table_(lib().hash_table_new_full(lib().str_hash, lib().str_equal, nullptr, lib().free)) {
    lib().hash_table_insert(table_, const_cast<char*>("application"), lib().strndup(kApplication, std::char_traits<char>::length(kApplication)));
    lib().hash_table_insert(table_, const_cast<char*>("credential-set"), lib().strndup(set.data(), set.size()));
    // Without a kind the "secret" attribute is left out, so the table matches the items of each
    // kind in the set. remove() uses this to clear a whole set.
    if (kind) {
      const std::string_view name = kind_name(*kind);
      lib().hash_table_insert(table_, const_cast<char*>("secret"), lib().strndup(name.data(), name.size()));
    }
  }
  ~Attributes() { lib().hash_table_unref(table_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  GHashTable* get() const { return table_; }

 private:
  GHashTable* table_;
};

// For people who look into the keyring, for example "SNMP browser, credential set lab: privacy
// pass phrase". Lookups go by the attributes and not by this text.
std::string label_of(std::string_view set, SecretKind kind) {
  return "SNMP browser, credential set " + std::string(set) + ": " + secret_label(kind);
}

// What each call to the service takes: a time bound, the item's attributes,
// and where a failure is told.
struct Call {
  // The clock starts when the Call is built, so one is made for each operation and not kept for
  // the next. A `failure` that gets set must go to message_of(), which frees it; the Call itself
  // does not.
  Call(int seconds, std::string_view set, std::optional<SecretKind> kind) : bound(seconds), attributes(set, kind) {}
  Bound bound;
  Attributes attributes;
  GError* failure = nullptr;
};

class DesktopKeyring final : public Keyring {
 public:
  explicit DesktopKeyring(int bound_seconds) : seconds_(bound_seconds) {}

  bool available(std::string& why) override {
    // The bus is checked before api(), so a session without one does not load libsecret at all.
    if (!session_bus_present()) {
      why = "no D-Bus session";
      return false;
    }
    if (api(&why) == nullptr) return false;
    // One bound covers connecting, finding the collection and unlocking together: with 10 s, a
    // connection that takes 4 s leaves 6 s for the person to unlock the keyring.
    Bound bound(seconds_);
    GError* error = nullptr;
    SecretService* service = lib().service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, bound.get(), &error);
    if (service == nullptr) {
      why = "the Secret Service does not answer: " + message_of(error, bound, seconds_);
      return false;
    }
    SecretCollection* collection =
        lib().collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, bound.get(), &error);
    if (collection == nullptr) {
      // No collection and no error means that the service answered but has no default one. A
      // timeout is asked for as well, since it may come without an error.
      why = error != nullptr || bound.timed_out() ? "the Secret Service does not answer: " + message_of(error, bound, seconds_)
                                                  : "the keyring has no default collection";
      lib().object_unref(service);
      return false;
    }
    bool ok = true;
    if (lib().collection_get_locked(collection)) {
      // The desktop may ask its person to unlock it.
      GList* objects = lib().list_append(nullptr, collection);
      const gint unlocked = lib().service_unlock_sync(service, objects, bound.get(), nullptr, &error);
      // Frees the list's cells only; the collection is still used below and is released by its own
      // unref.
      lib().list_free(objects);
      // The lock is read again after the unlock call, so the keyring counts as open only when both
      // the answer and the collection say so.
      if (unlocked < 1 || lib().collection_get_locked(collection)) {
        if (error != nullptr) lib().error_free(error);
        why = bound.timed_out() ? "the keyring stayed locked" : "the keyring is locked";
        ok = false;
      }
    }
    lib().object_unref(collection);
    lib().object_unref(service);
    return ok;
  }

  bool store(std::string_view set, SecretKind kind, const SecretText& value, std::string& error) override {
    const std::unique_ptr<Call> call = begin(set, kind, error);
    if (!call) return false;
    // Libsecret updates an item with the same attributes instead of adding a second, so storing a
    // secret again replaces it.
    const gboolean ok =
        lib().password_storev_sync(&kSchema, call->attributes.get(), SECRET_COLLECTION_DEFAULT,
                                    label_of(set, kind).c_str(), value.text().c_str(), call->bound.get(), &call->failure);
    if (!ok) error = message_of(call->failure, call->bound, seconds_);
    return ok;
  }

  std::optional<SecretText> lookup(std::string_view set, SecretKind kind, std::string& error) override {
    // Cleared because the callers read it when nothing is returned: empty means that there is no
    // such secret, text means that the lookup failed.
    error.clear();
    const std::unique_ptr<Call> call = begin(set, kind, error);
    if (!call) return std::nullopt;
    gchar* found = lib().password_lookupv_sync(&kSchema, call->attributes.get(), call->bound.get(), &call->failure);
    if (found == nullptr) {
      if (call->failure != nullptr || call->bound.timed_out()) error = message_of(call->failure, call->bound, seconds_);
      return std::nullopt;
    }
    // Called before the secret is copied into memory of the program's own.
    platform::keep_out_of_core_dumps();
    SecretText value{std::string_view(found)};
    lib().password_free(found);  // wipes it
    return value;
  }

  bool remove(std::string_view set, std::optional<SecretKind> kind, std::string& error) override {
    const std::unique_ptr<Call> call = begin(set, kind, error);
    if (!call) return false;
    // False with no error when there was nothing to remove.
    (void)lib().password_clearv_sync(&kSchema, call->attributes.get(), call->bound.get(), &call->failure);
    // The call's own result does not tell an absent item from a failure, so the error and the
    // bound decide. Removing what is not there counts as success.
    if (call->failure != nullptr || call->bound.timed_out()) {
      error = message_of(call->failure, call->bound, seconds_);
      return false;
    }
    return true;
  }

 private:
  // A call, or nothing (and why) without a session bus.
  std::unique_ptr<Call> begin(std::string_view set, std::optional<SecretKind> kind, std::string& error) const {
    // Repeated for each call, as the bus may come or go after available() was asked. Once api()
    // has answered here, lib() may be used by Call's members.
    if (!session_bus_present()) {
      error = "no D-Bus session";
      return nullptr;
    }
    if (api(&error) == nullptr) return nullptr;
    return std::make_unique<Call>(seconds_, set, kind);
  }

  int seconds_;
};

}  // namespace

namespace {

// Both views point at literals, so they outlive the struct and kind_name() can return one as it
// is.
struct KindNames {
  std::string_view attribute;
  std::string_view label;
};

KindNames names_of(SecretKind kind) {
  switch (kind) {
    // Shares the return after the switch, which gives a value outside the enumeration the
    // community's names too.
    case SecretKind::community:
      break;
    case SecretKind::auth_password:
      return {"auth-password", "authentication pass phrase"};
    case SecretKind::priv_password:
      return {"priv-password", "privacy pass phrase"};
  }
  return {"community", "community"};
}

}  // namespace

// Written into the stored items as the "secret" attribute. A changed name would no longer match
// secrets stored before, while a label can change freely.
std::string_view kind_name(SecretKind kind) { return names_of(kind).attribute; }

std::string secret_label(SecretKind kind) { return std::string(names_of(kind).label); }

// Building the keyring touches neither the bus nor libsecret; both wait for the first call on it.
std::unique_ptr<Keyring> secret_service(int bound_seconds) { return std::make_unique<DesktopKeyring>(bound_seconds); }

// `why` goes inside brackets, so it should be a phrase without a full stop: "no D-Bus session"
// gives "No secret can be kept (no D-Bus session): ...".
std::string no_keyring_sentence(std::string_view why) {
  return "No secret can be kept (" + std::string(why) +
         "): devices and credential sets are saved without their community and pass phrases, which are asked for "
         "when needed and kept in memory only.";
}

}  // namespace devices
