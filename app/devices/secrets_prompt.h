// Asks for the secrets a device's credential set needs and nothing keeps
// (no keyring, or none saved): one field a secret, kept in memory only.
#pragma once

#include <vector>

#include <QDialog>

#include "devices/keyring.h"
#include "devices/secret_text.h"

class QLabel;

namespace app {

class SecretField;

class SecretsPrompt : public QDialog {
  Q_OBJECT

 public:
  // `note`: why nothing keeps them (shown above the fields); may be empty.
  SecretsPrompt(QWidget* parent, const QString& set_name, const std::vector<devices::SecretKind>& kinds,
                const QString& note);

  // What was typed, by kind.
  devices::SetSecrets secrets() const;
  SecretField* field(devices::SecretKind kind) const;

 private:
  std::vector<devices::SecretKind> kinds_;
  std::vector<SecretField*> fields_;
};

}  // namespace app
