/*
 * Turns a book of saved devices into a tree of bold group rows with device rows below them, and
 * turns clicks and keys into signals that carry a device name. The name stored under kDeviceRole
 * tells the two kinds of row apart, and selection, filtering and activation all rely on it.
 * show_book rebuilds the rows, apply_filter then hides those that don't match, and update_buttons
 * follows what selected_device returns. A hidden row counts as not selected, so the filter has to
 * run before a selection is restored or read.
 */
#include "devices/devices_window.h"

#include <functional>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "devices/profile.h"

namespace app {

namespace {

// The order matches the header labels, and kNotes has to stay last: show_book fits the columns
// before it to their contents, and the last one stretches.
enum Column { kName, kAddress, kVersion, kCredentials, kNotes };
// A device's item holds its name here; a group's holds nothing.
constexpr int kDeviceRole = Qt::UserRole;
constexpr int kFilterTextRole = Qt::UserRole + 1;

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Keeps a row one line high: "core\nrack 4" becomes "core …", while notes without a line break are
// shown whole.
QString first_line(const std::string& notes) {
  const QString all = text(notes);
  const qsizetype end = all.indexOf(u'\n');
  return end < 0 ? all : all.left(end) + QStringLiteral(" …");
}

}  // namespace

DevicesWindow::DevicesWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      filter_(new QLineEdit(this)),
      tree_(new QTreeWidget(this)),
      empty_(new QLabel(this)),
      open_(new QPushButton(QStringLiteral("&Open"), this)),
      edit_(new QPushButton(QStringLiteral("&Edit..."), this)),
      delete_(new QPushButton(QStringLiteral("&Delete"), this)) {
  setObjectName(QStringLiteral("devicesWindow"));
  setWindowTitle(QStringLiteral("Devices"));
  filter_->setObjectName(QStringLiteral("devicesFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter: name, address, group or notes"));
  filter_->setClearButtonEnabled(true);
  tree_->setObjectName(QStringLiteral("devicesTree"));
  tree_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("Version"),
                          QStringLiteral("Credentials"), QStringLiteral("Notes")});
  tree_->setRootIsDecorated(true);
  tree_->setUniformRowHeights(true);
  tree_->setSortingEnabled(true);
  tree_->sortByColumn(kName, Qt::AscendingOrder);
  tree_->header()->setSectionResizeMode(QHeaderView::Interactive);
  tree_->header()->setStretchLastSection(true);
  empty_->setWordWrap(true);
  empty_->setText(QStringLiteral("No device is saved yet: fill in the main window's fields and choose File > Save as "
                                 "Device..."));
  auto* sets = new QPushButton(QStringLiteral("Credential &Sets..."), this);
  auto* import = new QPushButton(QStringLiteral("&Import..."), this);
  auto* exported = new QPushButton(QStringLiteral("E&xport..."), this);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {open_, edit_, delete_}) buttons->addWidget(b);
  buttons->addStretch(1);
  for (QPushButton* b : {sets, import, exported}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(filter_);
  layout->addWidget(tree_, 1);
  layout->addWidget(empty_);
  layout->addLayout(buttons);
  resize(640, 420);

  connect(filter_, &QLineEdit::textChanged, this, &DevicesWindow::apply_filter);
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, &DevicesWindow::update_buttons);
  // Activating a group row gives an empty name, so nothing is emitted for it.
  connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    const QString name = item->data(kName, kDeviceRole).toString();
    if (!name.isEmpty()) emit open_requested(name);
  });
  // These three need no check for an empty name, because update_buttons disables them while no
  // device is selected.
  connect(open_, &QPushButton::clicked, this, [this] { emit open_requested(selected_device()); });
  connect(edit_, &QPushButton::clicked, this, [this] { emit edit_requested(selected_device()); });
  connect(delete_, &QPushButton::clicked, this, [this] { emit delete_requested(selected_device()); });
  connect(sets, &QPushButton::clicked, this, &DevicesWindow::credential_sets_requested);
  connect(import, &QPushButton::clicked, this, &DevicesWindow::import_requested);
  connect(exported, &QPushButton::clicked, this, &DevicesWindow::export_requested);
  // The widget context limits the shortcut to when the tree itself has focus, so Delete still
  // edits text in the filter.
  auto* del = new QShortcut(QKeySequence::Delete, tree_, nullptr, nullptr, Qt::WidgetShortcut);
  connect(del, &QShortcut::activated, this, [this] {
    if (!selected_device().isEmpty()) emit delete_requested(selected_device());
  });
  auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(close, &QShortcut::activated, this, &QWidget::close);
  // Down from the filter goes into the list, Enter opens the device selected.
  filter_->installEventFilter(this);
  update_buttons();
}

// Returning true keeps the key from the line edit. Enter with no device selected falls through to
// the base class.
bool DevicesWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == filter_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Down) {
      tree_->setFocus();
      return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !selected_device().isEmpty()) {
      emit open_requested(selected_device());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Walks the group path one part at a time, reusing the row found at each level and creating the
// missing ones, and returns the innermost. With parts "Site" and "Lab", a second device in the
// same group finds both rows again. A path without parts gives nullptr, which show_book takes as
// the top level.
QTreeWidgetItem* DevicesWindow::group_item(const QString& group) {
  QTreeWidgetItem* parent = nullptr;
  for (const std::string& part : devices::group_parts(group.toStdString())) {
    const QString name = text(part);
    QTreeWidgetItem* found = nullptr;
    const int count = parent ? parent->childCount() : tree_->topLevelItemCount();
    for (int i = 0; i < count && found == nullptr; ++i) {
      QTreeWidgetItem* child = parent ? parent->child(i) : tree_->topLevelItem(i);
      // The empty role check keeps a device that has the same name as a group from being taken for
      // its parent.
      if (child->data(kName, kDeviceRole).toString().isEmpty() && child->text(kName) == name) found = child;
    }
    if (found == nullptr) {
      found = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
      found->setText(kName, name);
      QFont bold = found->font(kName);
      bold.setBold(true);
      found->setFont(kName, bold);
      // Without the selectable flag a user can't select a group, only expand it or pass over it.
      found->setFlags(Qt::ItemIsEnabled);
      found->setExpanded(true);
    }
    parent = found;
  }
  return parent;
}

void DevicesWindow::show_book(const devices::Book& book) {
  // Read before clear() deletes the items; the name is what survives the rebuild.
  const QString selected = selected_device();
  // With sorting on, rows would move as their texts are set; it is turned back on once all the
  // rows are filled.
  tree_->setSortingEnabled(false);
  tree_->clear();
  for (const devices::Device& d : book.devices) {
    QTreeWidgetItem* parent = group_item(text(d.group));
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(kName, text(d.name));
    item->setText(kAddress, text(d.address) + (d.port == 161 ? QString() : u':' + QString::number(d.port)));
    item->setText(kVersion, text(d.version));
    item->setText(kCredentials, text(d.credentials));
    item->setText(kNotes, first_line(d.notes));
    item->setToolTip(kNotes, text(d.notes));
    item->setData(kName, kDeviceRole, text(d.name));
    item->setData(kName, kFilterTextRole,
                  QStringList{text(d.name), text(d.address), text(d.group), text(d.credentials), text(d.notes)}.join(
                      u'\n'));
  }
  tree_->setSortingEnabled(true);
  tree_->expandAll();
  for (int c = kName; c < kNotes; ++c) tree_->resizeColumnToContents(c);
  empty_->setVisible(book.devices.empty());
  // Filtering comes first because select_device skips hidden rows. On the fresh tree it selects
  // the first device shown, which stays selected if the former one is gone or filtered out.
  apply_filter();
  if (!selected.isEmpty()) select_device(selected);
  update_buttons();
}

void DevicesWindow::apply_filter() {
  const QString wanted = filter_->text().trimmed();
  // A group is shown while one of its devices or groups is.
  std::function<bool(QTreeWidgetItem*)> filter = [&](QTreeWidgetItem* item) {
    bool shown = false;
    if (!item->data(kName, kDeviceRole).toString().isEmpty()) {
      shown = wanted.isEmpty() || item->data(kName, kFilterTextRole).toString().contains(wanted, Qt::CaseInsensitive);
    } else {
      const bool group_matches = !wanted.isEmpty() && item->text(kName).contains(wanted, Qt::CaseInsensitive);
      // The recursive call stands before "|| shown" so that it runs for each child; the other way
      // round, the first match would leave later siblings with a stale hidden state.
      for (int i = 0; i < item->childCount(); ++i) shown = filter(item->child(i)) || shown;
      if (group_matches) {
        // The whole group, when its name matches.
        std::function<void(QTreeWidgetItem*)> show_all = [&](QTreeWidgetItem* i) {
          i->setHidden(false);
          for (int k = 0; k < i->childCount(); ++k) show_all(i->child(k));
        };
        show_all(item);
        shown = true;
      }
    }
    item->setHidden(!shown);
    return shown;
  };
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) filter(tree_->topLevelItem(i));
  // The first device shown is selected, so Enter opens it.
  if (selected_device().isEmpty() || tree_->currentItem() == nullptr || tree_->currentItem()->isHidden()) {
    // Reached when the selection is missing or was just hidden. The iterator goes from top to
    // bottom through the tree, and if no device is visible, nothing new is selected.
    QTreeWidgetItemIterator it(tree_);
    for (; *it != nullptr; ++it) {
      if (!(*it)->isHidden() && !(*it)->data(kName, kDeviceRole).toString().isEmpty()) {
        tree_->setCurrentItem(*it);
        break;
      }
    }
  }
  // Hiding a row doesn't by itself signal a selection change, so the buttons are refreshed here as
  // well.
  update_buttons();
}

QString DevicesWindow::selected_device() const {
  const QList<QTreeWidgetItem*> items = tree_->selectedItems();
  // A row the filter hides may still be selected in the tree; treating it as none keeps Open, Edit
  // and Delete from acting on a device the user can't see.
  if (items.isEmpty() || items.front()->isHidden()) return {};
  return items.front()->data(kName, kDeviceRole).toString();
}

// The name must not be empty, since an empty one equals what a group row holds; show_book checks
// this before calling.
bool DevicesWindow::select_device(const QString& name) {
  QTreeWidgetItemIterator it(tree_);
  for (; *it != nullptr; ++it) {
    if ((*it)->data(kName, kDeviceRole).toString() == name && !(*it)->isHidden()) {
      tree_->setCurrentItem(*it);
      return true;
    }
  }
  return false;
}

void DevicesWindow::update_buttons() {
  const bool any = !selected_device().isEmpty();
  for (QPushButton* b : {open_, edit_, delete_}) b->setEnabled(any);
  open_->setDefault(any);
}

}  // namespace app
