// The Secret Service through libsecret. Each call has a time bound: a
// keyring that asks a person to unlock it and gets no answer ends the call
// as failed instead of holding the program.
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "devices/keyring.h"
#include "platform/process.h"

namespace devices {

namespace {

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

// Whether a session bus is there to talk to, without starting one: GDBus
// would otherwise try to launch a bus of its own for an X display.
bool session_bus_present() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && address[0] != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return false;
  struct stat st {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A cancellable that cancels itself when the bound passes first.
class Bound {
 public:
  explicit Bound(int seconds) : cancellable_(g_cancellable_new()) {
    watcher_ = std::thread([this, seconds] {
      std::unique_lock lock(mutex_);
      if (!done_cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
        timed_out_ = true;
        g_cancellable_cancel(cancellable_);
      }
    });
  }
  ~Bound() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    watcher_.join();
    g_object_unref(cancellable_);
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
  if (bound.timed_out()) {
    if (error != nullptr) g_error_free(error);
    return "no answer within " + std::to_string(seconds) + " s (is the keyring waiting to be unlocked?)";
  }
  if (error == nullptr) return "failed";
  std::string text = error->message != nullptr ? error->message : "failed";
  g_error_free(error);
  return text;
}

class Attributes {
 public:
  Attributes(std::string_view set, std::optional<SecretKind> kind)
      : table_(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free)) {
    g_hash_table_insert(table_, const_cast<char*>("application"), g_strdup(kApplication));
    g_hash_table_insert(table_, const_cast<char*>("credential-set"), g_strndup(set.data(), set.size()));
    if (kind) {
      const std::string_view name = kind_name(*kind);
      g_hash_table_insert(table_, const_cast<char*>("secret"), g_strndup(name.data(), name.size()));
    }
  }
  ~Attributes() { g_hash_table_unref(table_); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  GHashTable* get() const { return table_; }

 private:
  GHashTable* table_;
};

std::string label_of(std::string_view set, SecretKind kind) {
  return "SNMP browser, credential set " + std::string(set) + ": " + secret_label(kind);
}

// What each call to the service takes: a time bound, the item's attributes,
// and where a failure is told.
struct Call {
  Call(int seconds, std::string_view set, std::optional<SecretKind> kind) : bound(seconds), attributes(set, kind) {}
  Bound bound;
  Attributes attributes;
  GError* failure = nullptr;
};

class DesktopKeyring final : public Keyring {
 public:
  explicit DesktopKeyring(int bound_seconds) : seconds_(bound_seconds) {}

  bool available(std::string& why) override {
    if (!session_bus_present()) {
      why = "no D-Bus session";
      return false;
    }
    Bound bound(seconds_);
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, bound.get(), &error);
    if (service == nullptr) {
      why = "the Secret Service does not answer: " + message_of(error, bound, seconds_);
      return false;
    }
    SecretCollection* collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, bound.get(), &error);
    if (collection == nullptr) {
      why = error != nullptr || bound.timed_out() ? "the Secret Service does not answer: " + message_of(error, bound, seconds_)
                                                  : "the keyring has no default collection";
      g_object_unref(service);
      return false;
    }
    bool ok = true;
    if (secret_collection_get_locked(collection)) {
      // The desktop may ask its person to unlock it.
      GList* objects = g_list_append(nullptr, collection);
      const gint unlocked = secret_service_unlock_sync(service, objects, bound.get(), nullptr, &error);
      g_list_free(objects);
      if (unlocked < 1 || secret_collection_get_locked(collection)) {
        if (error != nullptr) g_error_free(error);
        why = bound.timed_out() ? "the keyring stayed locked" : "the keyring is locked";
        ok = false;
      }
    }
    g_object_unref(collection);
    g_object_unref(service);
    return ok;
  }

  bool store(std::string_view set, SecretKind kind, const SecretText& value, std::string& error) override {
    const std::unique_ptr<Call> call = begin(set, kind, error);
    if (!call) return false;
    const gboolean ok =
        secret_password_storev_sync(&kSchema, call->attributes.get(), SECRET_COLLECTION_DEFAULT,
                                    label_of(set, kind).c_str(), value.text().c_str(), call->bound.get(), &call->failure);
    if (!ok) error = message_of(call->failure, call->bound, seconds_);
    return ok;
  }

  std::optional<SecretText> lookup(std::string_view set, SecretKind kind, std::string& error) override {
    error.clear();
    const std::unique_ptr<Call> call = begin(set, kind, error);
    if (!call) return std::nullopt;
    gchar* found = secret_password_lookupv_sync(&kSchema, call->attributes.get(), call->bound.get(), &call->failure);
    if (found == nullptr) {
      if (call->failure != nullptr || call->bound.timed_out()) error = message_of(call->failure, call->bound, seconds_);
      return std::nullopt;
    }
    platform::keep_out_of_core_dumps();
    SecretText value{std::string_view(found)};
    secret_password_free(found);  // wipes it
    return value;
  }

  bool remove(std::string_view set, std::optional<SecretKind> kind, std::string& error) override {
    const std::unique_ptr<Call> call = begin(set, kind, error);
    if (!call) return false;
    // False with no error when there was nothing to remove.
    (void)secret_password_clearv_sync(&kSchema, call->attributes.get(), call->bound.get(), &call->failure);
    if (call->failure != nullptr || call->bound.timed_out()) {
      error = message_of(call->failure, call->bound, seconds_);
      return false;
    }
    return true;
  }

 private:
  // A call, or nothing (and why) without a session bus.
  std::unique_ptr<Call> begin(std::string_view set, std::optional<SecretKind> kind, std::string& error) const {
    if (!session_bus_present()) {
      error = "no D-Bus session";
      return nullptr;
    }
    return std::make_unique<Call>(seconds_, set, kind);
  }

  int seconds_;
};

}  // namespace

namespace {

struct KindNames {
  std::string_view attribute;
  std::string_view label;
};

KindNames names_of(SecretKind kind) {
  switch (kind) {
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

std::string_view kind_name(SecretKind kind) { return names_of(kind).attribute; }

std::string secret_label(SecretKind kind) { return std::string(names_of(kind).label); }

std::unique_ptr<Keyring> secret_service(int bound_seconds) { return std::make_unique<DesktopKeyring>(bound_seconds); }

std::string no_keyring_sentence(std::string_view why) {
  return "No secret can be kept (" + std::string(why) +
         "): devices and credential sets are saved without their community and pass phrases, which are asked for "
         "when needed and kept in memory only.";
}

}  // namespace devices
