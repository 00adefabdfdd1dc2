// A community or a pass phrase in memory: its bytes are wiped when it goes or
// is replaced, and it is never printed.
#pragma once

#include <string>
#include <string_view>

namespace devices {

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) : text_(text) {}
  SecretText(const SecretText& other) : text_(other.text_) {}
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(const SecretText& other);
  SecretText& operator=(SecretText&& other) noexcept;
  ~SecretText() { wipe(); }

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }
  void wipe();

  friend bool operator==(const SecretText& a, const SecretText& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
};

// The secrets of one credential set; an empty one is not kept.
struct SetSecrets {
  SecretText community;
  SecretText auth_password;
  SecretText priv_password;

  bool empty() const { return community.empty() && auth_password.empty() && priv_password.empty(); }
};

}  // namespace devices
