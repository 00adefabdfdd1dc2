/*
 * Builds a small form with one secret field for each kind the caller lists, and hands back what
 * was typed. The constructor fills fields_ in the order of kinds_, so the same index in both
 * belongs to one secret; secrets() and field() look things up by that pairing.
 */
#include "devices/secrets_prompt.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "devices/fields.h"
#include "devices/secret_field.h"

namespace app {

SecretsPrompt::SecretsPrompt(QWidget* parent, const QString& set_name, const std::vector<devices::SecretKind>& kinds,
                             const QString& note)
    : QDialog(parent), kinds_(kinds) {
  setObjectName(QStringLiteral("secretsPrompt"));
  setWindowTitle(QStringLiteral("Credential Set %1").arg(set_name));
  auto* layout = new QVBoxLayout(this);
  if (!note.isEmpty()) {
    auto* label = new QLabel(note, this);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  auto* form = new QFormLayout;
  for (devices::SecretKind kind : kinds_) {
    auto* field = new SecretField(this);
    field->setMaxLength(79);
    QString label = QString::fromStdString(devices::secret_label(kind));
    // Indexing the first character needs a label that is not empty.
    label[0] = label[0].toUpper();
    form->addRow(label + u':', field);
    fields_.push_back(field);
  }
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

devices::SetSecrets SecretsPrompt::secrets() const {
  devices::SetSecrets secrets;
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    // Kinds that were not asked for keep their default value in the result.
    devices::secret_of(secrets, kinds_[i]) = fields_[i]->secret();
  }
  return secrets;
}

SecretField* SecretsPrompt::field(devices::SecretKind kind) const {
  for (std::size_t i = 0; i < kinds_.size(); ++i) {
    if (kinds_[i] == kind) return fields_[i];
  }
  // Null tells the caller that this kind was not asked for.
  return nullptr;
}

}  // namespace app
