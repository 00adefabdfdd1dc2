/*
 * A dialog that composes an SNMP trap or inform and hands it to the main window's run control to
 * send. rows_ is the state it turns on: define builds it from the MIB, edits in the table and
 * values read from a device change it, and prepared turns it into bindings and errors. Table row i
 * stands for rows_[i], so the two have to change together, and filling_ keeps the program's own
 * cell changes from being taken for typing. Edits end in update_check, which shows what is wrong
 * and decides whether Send is enabled.
 */
#include "send_notification_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <arpa/inet.h>

#include "address_port.h"
#include "devices/devices_menu.h"
#include "devices/fields.h"
#include "devices/secret_field.h"
#include "main_window.h"
#include "mib/mib_text.h"
#include "ops/notification.h"
#include "ops/v3/usm_setup.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "setreq/value.h"
#include "snmp/device_address.h"
#include "trapsend/engine.h"

namespace app {

namespace {

// The order is that of the header labels, and kColumns, coming last, is the number of columns.
enum Column { kObjectColumn, kSyntaxColumn, kTypeColumn, kValueColumn, kColumns };

QString qt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string utf8(const QString& s) { return s.toStdString(); }

QString joined(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines) list << qt(line);
  return list.join(QLatin1Char('\n'));
}

// Takes any range whose elements convert to string_view. The length is passed along because a
// string_view need not end in a zero.
QComboBox* names_box(QWidget* parent, const char* object_name, auto names) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(object_name));
  for (std::string_view name : names) box->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  return box;
}

// What a saved choice in the receiver's box stands for: a device or a set.
constexpr char kDevicePrefix = 'd';
// The prefix tells a device from a set of the same name: the device "core" is kept as "dcore", the
// set "core" as "score". saved_chosen looks at the first character and takes the rest as the name.
constexpr char kSetPrefix = 's';

}  // namespace

// Builds the widgets, fills the list of saved entries and connects the signals, in that order.
// version_changed and define come after that because both reach update_check, which uses the
// table, the boxes, the labels and the buttons; called earlier, they would meet null or unset
// pointers.
SendNotificationWindow::SendNotificationWindow(MainWindow* window, EngineSource engine)
    : QDialog(window), window_(window), engine_(std::move(engine)), store_(mib::current()) {
  setObjectName(QStringLiteral("sendNotificationWindow"));
  setWindowTitle(QStringLiteral("Send Notification"));
  // The dialog deletes itself on closing, so whoever keeps a pointer to it has to notice that, as
  // the QPointer in read_values does.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);

  auto* top = new QVBoxLayout(this);

  // The notification, the index of its objects and how it goes.
  auto* what = new QGridLayout;
  top->addLayout(what);
  notification_field_ = new QLineEdit(this);
  notification_field_->setObjectName(QStringLiteral("notificationField"));
  notification_field_->setPlaceholderText(QStringLiteral("IF-MIB::linkDown, linkUp or 1.3.6.1.6.3.1.1.5.3"));
  index_field_ = new QLineEdit(this);
  index_field_->setObjectName(QStringLiteral("indexField"));
  index_field_->setPlaceholderText(QStringLiteral("a table row: 3"));
  definition_label_ = new QLabel(this);
  definition_label_->setObjectName(QStringLiteral("definitionLabel"));
  definition_label_->setWordWrap(true);
  definition_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  kind_box_ = new QComboBox(this);
  kind_box_->setObjectName(QStringLiteral("kindBox"));
  kind_box_->addItem(QStringLiteral("Trap"));
  kind_box_->addItem(QStringLiteral("Inform"));
  kind_box_->setToolTip(QStringLiteral("A trap is sent once; an inform waits for the receiver's acknowledgement"));
  const auto label = [this](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  what->addWidget(label(QStringLiteral("&Notification:"), notification_field_), 0, 0);
  what->addWidget(notification_field_, 0, 1);
  what->addWidget(label(QStringLiteral("&Index:"), index_field_), 0, 2);
  what->addWidget(index_field_, 0, 3);
  what->addWidget(label(QStringLiteral("Send &as:"), kind_box_), 0, 4);
  what->addWidget(kind_box_, 0, 5);
  what->addWidget(definition_label_, 1, 1, 1, 5);
  what->setColumnStretch(1, 3);
  what->setColumnStretch(3, 1);

  // The bindings after sysUpTime.0 and snmpTrapOID.0.
  auto* bindings = new QGroupBox(QStringLiteral("Bindings (after sysUpTime.0, this program's uptime, and snmpTrapOID.0)"),
                                 this);
  auto* bindings_layout = new QVBoxLayout(bindings);
  table_ = new QTableWidget(0, kColumns, bindings);
  table_->setObjectName(QStringLiteral("bindingsTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Object"), QStringLiteral("Syntax"), QStringLiteral("Type"),
                                     QStringLiteral("Value")});
  table_->horizontalHeader()->setSectionResizeMode(kObjectColumn, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setSectionResizeMode(kSyntaxColumn, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setSectionResizeMode(kTypeColumn, QHeaderView::Interactive);
  // Wide enough for the sample text in the present font; Interactive leaves the width for the user
  // to drag.
  table_->horizontalHeader()->resizeSection(kTypeColumn, fontMetrics().horizontalAdvance(QStringLiteral("x= the MIB's typexxxxx")));
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->setVisible(false);
  table_->setWordWrap(false);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setMinimumHeight(table_->verticalHeader()->defaultSectionSize() * 4);
  bindings_layout->addWidget(table_, 1);
  auto* row_buttons = new QHBoxLayout;
  auto* add_button = new QPushButton(QStringLiteral("Add Binding"), bindings);
  add_button->setObjectName(QStringLiteral("addBindingButton"));
  remove_button_ = new QPushButton(QStringLiteral("Remove Binding"), bindings);
  remove_button_->setObjectName(QStringLiteral("removeBindingButton"));
  read_button_ = new QPushButton(QStringLiteral("Read Values from Device"), bindings);
  read_button_->setObjectName(QStringLiteral("readValuesButton"));
  read_button_->setToolTip(QStringLiteral(
      "Reads the objects that have no value with one Get from the device the main window's fields name"));
  row_buttons->addWidget(add_button);
  row_buttons->addWidget(remove_button_);
  row_buttons->addStretch();
  row_buttons->addWidget(read_button_);
  bindings_layout->addLayout(row_buttons);
  top->addWidget(bindings, 1);

  // The receiver.
  auto* receiver = new QGroupBox(QStringLiteral("Receiver"), this);
  auto* grid = new QGridLayout(receiver);
  saved_box_ = new QComboBox(receiver);
  saved_box_->setObjectName(QStringLiteral("savedBox"));
  address_field_ = new QLineEdit(receiver);
  address_field_->setObjectName(QStringLiteral("addressField"));
  address_field_->setMaxLength(static_cast<int>(snmp::kMaxAddressText));  // a host name fits
  port_field_ = new QLineEdit(QStringLiteral("162"), receiver);
  port_field_->setObjectName(QStringLiteral("portField"));
  port_field_->setMaxLength(79);
  version_box_ = names_box(receiver, "versionBox", std::array<std::string_view, 3>{"v1", "v2c", "v3"});
  // Starts as v2c. The signal is not connected yet, so the fields are brought in line by the call
  // of version_changed at the end.
  version_box_->setCurrentIndex(1);
  timeout_field_ = new QLineEdit(QStringLiteral("1"), receiver);
  timeout_field_->setObjectName(QStringLiteral("timeoutField"));
  timeout_field_->setMaxLength(79);
  community_field_ = new SecretField(receiver);
  community_field_->setObjectName(QStringLiteral("communityField"));
  community_field_->setMaxLength(79);
  context_field_ = new QLineEdit(receiver);
  context_field_->setObjectName(QStringLiteral("contextField"));
  context_field_->setMaxLength(79);
  agent_field_ = new QLineEdit(receiver);
  agent_field_->setObjectName(QStringLiteral("agentAddressField"));
  agent_field_->setPlaceholderText(QStringLiteral("this host's"));
  agent_field_->setToolTip(QStringLiteral("An SNMPv1 trap's agent address; empty: this host's address towards the receiver"));
  user_field_ = new QLineEdit(receiver);
  user_field_->setObjectName(QStringLiteral("userField"));
  user_field_->setMaxLength(79);
  auth_box_ = names_box(receiver, "authProtocolBox", ops::kAuthProtocolNames);
  auth_password_field_ = new SecretField(receiver);
  auth_password_field_->setObjectName(QStringLiteral("authPasswordField"));
  auth_password_field_->setMaxLength(79);
  priv_box_ = names_box(receiver, "privProtocolBox", ops::kPrivProtocolNames);
  priv_password_field_ = new SecretField(receiver);
  priv_password_field_->setObjectName(QStringLiteral("privPasswordField"));
  priv_password_field_->setMaxLength(79);
  // Four pairs of label and field to a row: what every version has first,
  // then the community's, the SNMPv1 trap's and the SNMPv3 user's.
  const auto place = [grid, receiver](int row, int pair, const QString& text, QWidget* field) {
    // Pair 2 puts its label in column 4 and its field in column 5. The label is returned so that
    // it can be enabled and disabled together with the field.
    auto* l = new QLabel(text, receiver);
    l->setBuddy(field);
    grid->addWidget(l, row, pair * 2);
    grid->addWidget(field, row, pair * 2 + 1);
    return l;
  };
  place(0, 0, QStringLiteral("Saved:"), saved_box_);
  place(0, 1, QStringLiteral("Address:"), address_field_);
  place(0, 2, QStringLiteral("Port:"), port_field_);
  place(0, 3, QStringLiteral("Version:"), version_box_);
  QLabel* community_label = place(1, 0, QStringLiteral("Community:"), community_field_);
  QLabel* context_label = place(1, 1, QStringLiteral("Context:"), context_field_);
  place(1, 2, QStringLiteral("Time-out (s):"), timeout_field_);
  QLabel* agent_label = place(1, 3, QStringLiteral("Agent address:"), agent_field_);
  QLabel* user_label = place(2, 0, QStringLiteral("User:"), user_field_);
  QLabel* auth_label = place(2, 1, QStringLiteral("Authentication:"), auth_box_);
  QLabel* auth_pass_label = place(2, 2, QStringLiteral("Pass phrase:"), auth_password_field_);
  QLabel* priv_label = place(3, 1, QStringLiteral("Privacy:"), priv_box_);
  QLabel* priv_pass_label = place(3, 2, QStringLiteral("Pass phrase:"), priv_password_field_);
  // The odd columns hold the fields and share the spare width; the labels in the even ones keep
  // their own.
  for (int column : {1, 3, 5, 7}) grid->setColumnStretch(column, 1);
  (void)context_label;
  // A field and its label go into the same group, which version_changed switches as one. Fields in
  // none of the groups, such as the context and the time-out, stay enabled for all three versions.
  community_widgets_ = {community_field_, community_label};
  v1_widgets_ = {agent_field_, agent_label};
  v3_widgets_ = {user_field_, user_label, auth_box_, auth_label, auth_password_field_, auth_pass_label,
                 priv_box_, priv_label, priv_password_field_, priv_pass_label};
  top->addWidget(receiver);

  insist_box_ = new QCheckBox(QStringLiteral("Send even if the MIB refuses the values"), this);
  insist_box_->setObjectName(QStringLiteral("insistBox"));
  problem_label_ = new QLabel(this);
  problem_label_->setObjectName(QStringLiteral("problemLabel"));
  problem_label_->setWordWrap(true);
  problem_label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  problem_label_->setStyleSheet(QStringLiteral("color: #b00000"));
  status_label_ = new QLabel(this);
  status_label_->setObjectName(QStringLiteral("sendStatus"));
  status_label_->setWordWrap(true);
  send_button_ = new QPushButton(QStringLiteral("Send"), this);
  send_button_->setObjectName(QStringLiteral("sendButton"));
  send_button_->setDefault(true);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("closeButton"));
  top->addWidget(insist_box_);
  top->addWidget(problem_label_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(status_label_, 1);
  buttons->addWidget(send_button_);
  buttons->addWidget(close);
  top->addLayout(buttons);

  // The saved devices and credential sets, by name.
  saved_box_->addItem(QStringLiteral("(typed here)"));
  // Without a DevicesMenu under the main window the list keeps just its first entry.
  if (auto* devices = window_->findChild<DevicesMenu*>()) {
    const devices::Book& book = devices->profiles().book();
    for (const devices::Device& d : book.devices)
      saved_box_->addItem(QStringLiteral("Device ") + qt(d.name), QString(QLatin1Char(kDevicePrefix)) + qt(d.name));
    for (const devices::CredentialSet& s : book.sets)
      saved_box_->addItem(QStringLiteral("Credential set ") + qt(s.name), QString(QLatin1Char(kSetPrefix)) + qt(s.name));
  }

  // editingFinished comes on Return or when the field loses the focus, so the MIB is not searched
  // at each key.
  connect(notification_field_, &QLineEdit::editingFinished, this, &SendNotificationWindow::define);
  connect(index_field_, &QLineEdit::editingFinished, this, &SendNotificationWindow::define);
  // cellChanged comes for the program's own changes as well as for typing, which is why filling_
  // is needed.
  connect(table_, &QTableWidget::cellChanged, this, &SendNotificationWindow::cell_changed);
  connect(add_button, &QPushButton::clicked, this, &SendNotificationWindow::add_binding);
  connect(remove_button_, &QPushButton::clicked, this, &SendNotificationWindow::remove_binding);
  connect(read_button_, &QPushButton::clicked, this, &SendNotificationWindow::read_values);
  show_port_of_address(address_field_, port_field_);
  // activated comes only from the user, and also when the same entry is chosen again, which then
  // fills the fields anew.
  connect(saved_box_, &QComboBox::activated, this, &SendNotificationWindow::saved_chosen);
  connect(version_box_, &QComboBox::currentIndexChanged, this, &SendNotificationWindow::version_changed);
  connect(kind_box_, &QComboBox::currentIndexChanged, this, &SendNotificationWindow::update_check);
  connect(insist_box_, &QCheckBox::toggled, this, &SendNotificationWindow::update_check);
  connect(send_button_, &QPushButton::clicked, this, &SendNotificationWindow::send);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  version_changed();
  define();
  // As large as it asks, within the screen the main window is on.
  QSize size = sizeHint().expandedTo(QSize(760, 560));
  if (const QScreen* screen = window_->screen()) size = size.boundedTo(screen->availableGeometry().size() * 0.92);
  resize(size);
}

SendNotificationWindow::~SendNotificationWindow() = default;

void SendNotificationWindow::set_notification(const QString& notification) {
  // setText does not emit editingFinished, so define has to be called by hand.
  notification_field_->setText(notification);
  define();
}

void SendNotificationWindow::define() {
  // Taken anew, so the name is looked up in the MIB that is current now. The other methods go on
  // using this store until the next define, which keeps the definition and the checks on the same
  // MIB.
  store_ = mib::current();
  const std::string name = utf8(notification_field_->text().trimmed());
  std::vector<trapsend::Row> kept = std::move(rows_);
  // The old rows were moved aside for the carrying over below; a moved-from vector has no promised
  // content, so it is cleared before use.
  rows_.clear();
  if (name.empty()) {
    // The empty definition brings no rows, which leaves only the bindings added by hand.
    definition_ = trapsend::Definition();
    definition_label_->setText(QStringLiteral("Name a notification of the MIB (the MIB tree's notifications have "
                                              "\"Send Notification...\" in their menu), or give its OID."));
  } else {
    definition_ = trapsend::define(*store_, name, utf8(index_field_->text().trimmed()));
    QString text;
    if (!definition_.error.empty()) {
      text = qt(definition_.error);
    } else {
      text = qt(definition_.name) + QStringLiteral(" (") + qt(definition_.trap_oid.get_printable()) +
             QStringLiteral(")");
      // An OID that the MIB does not define is no error: it can still be sent, with bindings added
      // by hand.
      if (definition_.node == nullptr) text += QStringLiteral(": no MIB defines it, so no object is filled in");
    }
    definition_label_->setText(text);
  }
  // What was typed for an object stays when the object comes back; bindings
  // added stay after the notification's own.
  rows_ = definition_.rows;
  for (trapsend::Row& row : rows_) {
    for (const trapsend::Row& old : kept) {
      // Rows are matched by the text of the object, so a value stays behind when a new index
      // changes that text. An old row with neither a typed nor a read value is passed over, and
      // its choice of type is then not carried over either.
      if (old.object != row.object || (!old.value && !old.read)) continue;
      row.type = old.type;
      row.value = old.value;
      row.read = old.read;
    }
  }
  for (trapsend::Row& old : kept) {
    // Only added bindings are moved here; rows of the former definition that found no match are
    // dropped with kept.
    if (!old.from_definition) rows_.push_back(std::move(old));
  }
  fill_table();
}

void SendNotificationWindow::fill_table() {
  // While the flag is up, cell_changed ignores the cells being written and update_check returns at
  // once. The check then runs a single time, on the finished table.
  filling_ = true;
  table_->setRowCount(0);
  for (const trapsend::Row& row : rows_) add_row(row);
  filling_ = false;
  update_check();
}

// Adds to the table only: the row has to be in rows_ already, at the same index, and filling_ has
// to be up, as both callers see to. Otherwise setting the items would reach cell_changed, which
// would turn a value read from the device into a typed one.
void SendNotificationWindow::add_row(const trapsend::Row& row) {
  const int r = table_->rowCount();
  table_->insertRow(r);
  auto* object = new QTableWidgetItem(qt(row.object));
  // The notification's own objects are fixed by the MIB; only an added binding can have its object
  // edited.
  if (row.from_definition) object->setFlags(object->flags() & ~Qt::ItemIsEditable);
  table_->setItem(r, kObjectColumn, object);
  const std::optional<mib::Arcs> arcs = store_->resolve(row.object);
  // A name that does not resolve leaves node null: the syntax cell stays empty, and a value that
  // was read cannot take its type from the MIB.
  const mib::Node* node = arcs ? store_->lookup(*arcs).node : nullptr;
  auto* syntax = new QTableWidgetItem(node != nullptr && !node->syntax.empty() ? syntax_text(*node) : QString());
  syntax->setFlags(syntax->flags() & ~Qt::ItemIsEditable);
  table_->setItem(r, kSyntaxColumn, syntax);
  auto* type = new QComboBox(table_);
  type->setObjectName(QStringLiteral("typeBox"));
  for (const setreq::TypeChoice& t : setreq::type_choices()) {
    // The type's own character goes along as the item's data, so a choice is read back from that
    // and not from the text shown.
    type->addItem(QString::fromLatin1(t.text), QString(QChar(static_cast<char>(t.type))));
    if (t.type == row.type) type->setCurrentIndex(type->count() - 1);
  }
  // Connected after the present type was selected, so that selection does not call back. The row
  // is found by its widget when the change comes, since an index kept here would go stale: once
  // row 0 is removed, the box made for row 2 sits in row 1.
  connect(type, &QComboBox::currentIndexChanged, this, [this, type] {
    for (int i = 0; i < table_->rowCount(); ++i) {
      if (table_->cellWidget(i, kTypeColumn) != type || static_cast<std::size_t>(i) >= rows_.size()) continue;
      rows_[static_cast<std::size_t>(i)].type = static_cast<setreq::Type>(type->currentData().toString().at(0).toLatin1());
    }
    update_check();
  });
  table_->setCellWidget(r, kTypeColumn, type);
  QString value;
  if (row.value) {
    value = qt(*row.value);
  } else if (row.read) {
    // As the operator would type it, where it can be so written.
    const std::optional<setreq::Type> as = row.type != setreq::Type::from_mib ? std::optional(row.type)
                                           : node != nullptr ? setreq::mib_type(*node)
                                                             : std::nullopt;
    std::optional<std::string> typed = as ? setreq::edit_text(*store_, *row.read, *as) : std::nullopt;
    // An enumeration by its label, which reads back the same.
    const auto* number = std::get_if<std::int64_t>(&row.read->value());
    // The list is empty, and the loop does nothing, unless the type is integer and the value holds
    // a number. A value of 2 with the named number down(2) is shown as "down".
    for (const mib::NamedNumber& n : node != nullptr && as == setreq::Type::integer && number != nullptr
                                         ? node->named_numbers
                                         : std::vector<mib::NamedNumber>{}) {
      if (n.value == *number) typed = n.label;
    }
    value = qt(typed.value_or(setreq::display_value(*store_, *row.read)));
  }
  auto* value_item = new QTableWidgetItem(value);
  if (!row.value && row.read) value_item->setToolTip(QStringLiteral("Read from the device"));
  table_->setItem(r, kValueColumn, value_item);
}

void SendNotificationWindow::cell_changed(int row, int column) {
  // Cells written by the program are already in rows_, so only typing passes. The range check
  // keeps a row that rows_ does not hold from being used as an index.
  if (filling_ || row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  trapsend::Row& r = rows_[static_cast<std::size_t>(row)];
  const QString text = table_->item(row, column) != nullptr ? table_->item(row, column)->text() : QString();
  if (column == kObjectColumn) r.object = utf8(text.trimmed());
  if (column == kValueColumn) {
    // A typed value replaces the one read; an empty cell has none.
    r.read.reset();
    // The value is kept as typed, spaces included, while an object's name is trimmed. A row left
    // with neither a typed nor a read value counts as missing in values_read.
    if (text.isEmpty()) {
      r.value.reset();
    } else {
      r.value = utf8(text);
    }
  }
  update_check();
}

void SendNotificationWindow::add_binding() {
  trapsend::Row row;
  rows_.push_back(row);
  // rows_ has the new binding already, and the flag keeps its empty cells from being taken for
  // typing, so both sides end with the same last row.
  filling_ = true;
  add_row(row);
  filling_ = false;
  table_->setCurrentCell(table_->rowCount() - 1, kObjectColumn);
  // Opens the editor on the empty object cell, so the name can be typed at once.
  table_->editItem(table_->item(table_->rowCount() - 1, kObjectColumn));
  update_check();
}

// Removes the notification's own bindings as well as added ones. The next define brings the former
// back from the definition, but without the value they had.
void SendNotificationWindow::remove_binding() {
  const int row = table_->currentRow();
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  // rows_ and the table lose the same index before update_check runs, which pairs them by
  // position.
  rows_.erase(rows_.begin() + row);
  table_->removeRow(row);
  update_check();
}

void SendNotificationWindow::read_values() {
  const std::vector<snmp::Oid> oids = trapsend::objects_to_read(*store_, rows_);
  if (oids.empty()) {
    status_label_->setText(QStringLiteral("Every binding has a value: nothing to read."));
    return;
  }
  // The read goes through the main window's run control, so it has to wait for a run in progress.
  if (window_->run_control().run_active()) {
    status_label_->setText(QStringLiteral("The main window is running a request: read when it has ended."));
    return;
  }
  // The answer may come after the dialog was closed and deleted. The pointer is null by then and
  // the callback does nothing.
  QPointer<SendNotificationWindow> self(this);
  // Raised before the read starts, so that update_check disables Read and Send. values_read lowers
  // it, or the branch below when the read does not start; left up, it would keep both buttons
  // disabled.
  reading_ = true;
  status_label_->setText(QStringLiteral("Reading the values from the main window's device..."));
  update_check();
  if (!window_->run_control().start_value_read(oids, [self](ops::ReadResult result) {
        if (self) self->values_read(result);
      })) {
    reading_ = false;
    status_label_->clear();
    update_check();
  }
}

void SendNotificationWindow::values_read(const ops::ReadResult& result) {
  reading_ = false;
  // A failed read leaves rows_ and the table as they were, with the typed values in place.
  if (!result.answered) {
    QString problem = QString::fromStdU16String(result.problem).trimmed();
    // Done after the trimming, so a line break at the end does not leave a stray "; ".
    problem.replace(QLatin1Char('\n'), QStringLiteral("; "));
    status_label_->setText(QStringLiteral("The values could not be read: ") + problem);
    update_check();
    return;
  }
  trapsend::take_read_values(*store_, rows_, result.values);
  std::size_t missing = 0;
  // Counted after the values were taken over: if two rows still have neither a typed nor a read
  // value, the message begins with 2.
  for (const trapsend::Row& row : rows_) missing += !row.value && !row.read ? 1 : 0;
  status_label_->setText(missing == 0 ? QStringLiteral("The values were read from the device.")
                                      : QString::number(missing) +
                                            QStringLiteral(" of them the device does not have: type them."));
  fill_table();
}

// Looks the entry up in the book by name at the time of the choice. One that was removed since the
// list was filled is not found, and the fields stay as they are.
void SendNotificationWindow::saved_chosen() {
  const QString key = saved_box_->currentData().toString();
  auto* menu = window_->findChild<DevicesMenu*>();
  if (key.isEmpty() || menu == nullptr) return;
  devices::Profiles& profiles = menu->profiles();
  const devices::Book& book = profiles.book();
  const std::string name = utf8(key.mid(1));
  std::string why;
  devices::Fields fields;
  if (key.at(0) == QLatin1Char(kDevicePrefix)) {
    const devices::Device* device = book.find_device(name);
    if (device == nullptr) return;
    // The set is null both when the device names none and when the book no longer has the one it
    // names; the device's own fields are filled in all the same, with empty secrets.
    const devices::CredentialSet* set = device->credentials.empty() ? nullptr : book.find_set(device->credentials);
    const devices::SetSecrets secrets = set != nullptr ? profiles.secrets_of(set->name, why) : devices::SetSecrets{};
    fields = devices::fields_of(*device, set, secrets);
  } else {
    const devices::CredentialSet* set = book.find_set(name);
    if (set == nullptr) return;
    fields = devices::fields_of(*set, profiles.secrets_of(set->name, why));
  }
  // The dialog has no field for the retries, so they are remembered here and go out with
  // receiver_settings. A choice that does not name them leaves the former number.
  if (fields.retries) retries_ = *fields.retries;
  // fields is keyed by the main window's control numbers; the table pairs them with this dialog's
  // own widgets.
  const std::pair<int, QWidget*> targets[] = {
      {run::kAddress, address_field_},        {run::kPort, port_field_},
      {run::kTimeout, timeout_field_},        {run::kCommunity, community_field_},
      {run::kContext, context_field_},        {run::kAuthUser, user_field_},
      {run::kAuthPassword, auth_password_field_}, {run::kPrivPassword, priv_password_field_},
      {run::kVersion, version_box_},          {run::kAuthProtocol, auth_box_},
      {run::kPrivProtocol, priv_box_},
  };
  for (const auto& [control, widget] : targets) {
    const std::string* value = fields.get(control);
    // Null means that the choice says nothing about this control, so what stands in the field is
    // kept.
    if (value == nullptr) continue;
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
      line->setText(qt(*value));
    } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
      // findText answers -1 for a name the box does not offer, and the box then keeps its choice.
      // A new version set here reaches version_changed through the signal, so the right fields are
      // enabled.
      const int at = box->findText(qt(*value));
      if (at >= 0) box->setCurrentIndex(at);
    }
  }
  // why holds the reason the secrets could not be had; the other fields are filled by then, and an
  // empty reason clears an older message.
  status_label_->setText(why.empty() ? QString() : qt(why));
}

void SendNotificationWindow::version_changed() {
  const QString version = version_box_->currentText();
  // Disabling a field keeps its text, so going from v3 to v2c and back loses nothing that was
  // typed.
  for (QWidget* w : community_widgets_) w->setEnabled(version != QStringLiteral("v3"));
  for (QWidget* w : v3_widgets_) w->setEnabled(version == QStringLiteral("v3"));
  for (QWidget* w : v1_widgets_) w->setEnabled(version == QStringLiteral("v1"));
  update_check();
}

// Worked out anew at each call from the store, the definition and the rows as they stand, with the
// uptime of that moment. update_check and send both come here, so what is sent passes the same
// checks as what is shown.
trapsend::Prepared SendNotificationWindow::prepared() const {
  trapsend::PrepareOptions options;
  options.v1 = version_box_->currentText() == QStringLiteral("v1");
  options.force = insist_box_->isChecked();
  options.uptime = trapsend::uptime();
  return trapsend::prepare(*store_, definition_, rows_, options);
}

QString SendNotificationWindow::problem_text() const { return problem_label_->text(); }

void SendNotificationWindow::update_check() {
  // The table may be half filled here. Whoever raises the flag while adding rows calls this again
  // after lowering it.
  if (filling_) return;
  const bool v1 = version_box_->currentText() == QStringLiteral("v1");
  const bool inform = kind_box_->currentIndex() == 1;
  const trapsend::Prepared p = prepared();
  std::vector<std::string> lines = p.errors;
  for (const std::string& r : p.refusals)
    lines.push_back(r + (p.force ? " (sent anyway)" : ""));
  if (inform && v1) lines.push_back("SNMPv1 has no inform: send a trap, or choose v2c or v3");
  // With no notification named, the hint in definition_label_ already says what to do. Send stays
  // disabled through its own test of the field below.
  if (notification_field_->text().trimmed().isEmpty()) lines.clear();
  problem_label_->setText(joined(lines));
  // The rows that have something against them say what in their tool tips.
  for (int i = 0; i < table_->rowCount() && static_cast<std::size_t>(i) < p.rows.size(); ++i) {
    const trapsend::RowCheck& c = p.rows[static_cast<std::size_t>(i)];
    std::vector<std::string> why = c.refusals;
    // The error goes in front, so the tool tip lists it before the refusals.
    if (!c.error.empty()) why.insert(why.begin(), c.error);
    QTableWidgetItem* value = table_->item(i, kValueColumn);
    if (value == nullptr) continue;
    const bool blocked = filling_;
    // Setting an item's background or tool tip emits cellChanged as typing does. Without the flag,
    // cell_changed would drop the value read from the device, keep the shown text as a typed one
    // and call this method again.
    filling_ = true;
    value->setBackground(why.empty() ? QBrush() : QBrush(QColor(255, 226, 226)));
    const trapsend::Row& row = rows_[static_cast<std::size_t>(i)];
    // An objection comes before the note that the value was read. The empty text in the last case
    // removes a tip left from an earlier check.
    value->setToolTip(!why.empty()             ? joined(why)
                      : !row.value && row.read ? QStringLiteral("Read from the device")
                                               : QString());
    filling_ = blocked;
  }
  remove_button_->setEnabled(table_->rowCount() > 0);
  read_button_->setEnabled(!reading_);
  // prepare is told about v1 but not about the kind, so an inform over v1 has to be ruled out here
  // and again in send.
  send_button_->setEnabled(!notification_field_->text().trimmed().isEmpty() && p.sendable() && !(inform && v1) &&
                           !reading_);
}

// Collects the fields as text without checking them, those disabled for the chosen version
// included. The retries come from the last saved choice that named them.
run::RequestSettings SendNotificationWindow::receiver_settings() const {
  run::RequestSettings s;
  const auto text = [](const QLineEdit* field) { return field->text().toStdU16String(); };
  s.address = text(address_field_);
  s.port = text(port_field_);
  s.version = version_box_->currentText().toStdU16String();
  s.timeout = text(timeout_field_);
  s.community = text(community_field_);
  s.context = text(context_field_);
  s.auth_protocol = auth_box_->currentText().toStdU16String();
  s.auth_user = text(user_field_);
  s.auth_password = text(auth_password_field_);
  s.priv_protocol = priv_box_->currentText().toStdU16String();
  s.priv_password = text(priv_password_field_);
  s.retries = retries_;
  return s;
}

void SendNotificationWindow::send() {
  if (window_->run_control().run_active()) {
    status_label_->setText(QStringLiteral("The main window is running a request: send when it has ended."));
    return;
  }
  // Prepared again instead of kept from update_check, so the bindings carry the uptime of the
  // sending; the tests of Send are therefore repeated on this result.
  const trapsend::Prepared p = prepared();
  const bool inform = kind_box_->currentIndex() == 1;
  const QString version = version_box_->currentText();
  if (!p.sendable() || (inform && version == QStringLiteral("v1"))) return;

  ops::Notification n;
  n.kind = inform ? ops::NotificationKind::inform : ops::NotificationKind::trap;
  n.name = definition_.name;
  n.bindings = p.bindings;
  const QString agent = agent_field_->text().trimmed();
  // Only an SNMPv1 trap carries an agent address. An empty field leaves n.agent_address as it was
  // constructed.
  if (version == QStringLiteral("v1") && !agent.isEmpty()) {
    in_addr parsed{};
    if (::inet_pton(AF_INET, agent.toLatin1().constData(), &parsed) != 1) {
      problem_label_->setText(QStringLiteral("Agent address: not a dotted IPv4 address"));
      return;
    }
    std::array<std::uint8_t, 4> ip{};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&parsed.s_addr);
    std::copy(bytes, bytes + 4, ip.begin());
    n.agent_address = ip;
  }
  // In SNMPv3 the sender's engine is the authoritative one for a trap, the receiver's for an
  // inform. So only a trap asks for the local engine, which is also when it gets started.
  if (version == QStringLiteral("v3") && !inform) {
    QString warning;
    n.engine = engine_(warning);
    if (!warning.isEmpty()) status_label_->setText(warning);
  }
  run::OwnRun run;
  run.request_type = inform ? u"Inform" : u"Trap";
  run.settings = receiver_settings();
  // The notification is moved into the work, so n must not be used after this. The work holds no
  // pointer to the dialog and can go on when the dialog is closed.
  run.work = [n = std::move(n)](const ops::Device& device, const std::shared_ptr<snmp::Cancel>& cancel,
                                const std::function<bool(ops::Block)>& deliver) {
    return ops::send_notification(device, n, cancel, deliver);
  };
  if (window_->run_control().start_own_run(std::move(run), window_->run_options())) {
    status_label_->setText(inform ? QStringLiteral("Sent: the main window shows whether it was acknowledged.")
                                  : QStringLiteral("Sent: the main window shows what went out."));
  }
}

}  // namespace app
