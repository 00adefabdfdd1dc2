#include "devices/secret_text.h"

#include <string.h>

namespace devices {

void SecretText::wipe() {
  // The whole allocation: a shorter text may have left bytes past its end.
  if (text_.capacity() > 0) ::explicit_bzero(text_.data(), text_.capacity());
  text_.clear();
}

SecretText::SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }

SecretText& SecretText::operator=(const SecretText& other) {
  if (this != &other) {
    wipe();
    text_ = other.text_;
  }
  return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  if (this != &other) {
    wipe();
    text_ = std::move(other.text_);
    other.wipe();
  }
  return *this;
}

}  // namespace devices
