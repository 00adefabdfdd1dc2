#include "modules_window.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "main_window.h"
#include "mib/modules.h"
#include "mib/mib_panel.h"
#include "window_place.h"

namespace app {

namespace {

QString qt(const std::string& s) { return QString::fromStdString(s); }

// Column numbers of the module list; their order must match the header labels set in the
// constructor.
enum Column { kName, kFrom, kObjects, kState };

// Sorts the objects column by number.
class ModuleItem final : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Counts compare as the numbers kept under Qt::UserRole, because as text "10" would come before
  // "9". The other columns compare their text without regard to case. An item not yet in a tree
  // has no sort column to ask for and uses the name.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : kName;
    if (column == kObjects) return data(kObjects, Qt::UserRole).toLongLong() < other.data(kObjects, Qt::UserRole).toLongLong();
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
  }
};

QLabel* heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

ModulesWindow::ModulesWindow(MainWindow* window) : QDialog(window), window_(window) {
  setObjectName(QStringLiteral("modulesWindow"));
  setWindowTitle(QStringLiteral("MIB Modules"));
  setModal(false);
  resize(760, 560);
  auto* layout = new QVBoxLayout(this);

  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("modulesSummary"));
  summary_->setWordWrap(true);
  layout->addWidget(summary_);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setChildrenCollapsible(false);

  auto* top = new QWidget(splitter);
  auto* top_layout = new QVBoxLayout(top);
  top_layout->setContentsMargins(0, 0, 0, 0);
  filter_ = new QLineEdit(top);
  filter_->setObjectName(QStringLiteral("modulesFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter by module or file"));
  filter_->setClearButtonEnabled(true);
  top_layout->addWidget(filter_);
  modules_ = new QTreeWidget(top);
  modules_->setObjectName(QStringLiteral("modulesList"));
  modules_->setHeaderLabels({QStringLiteral("Module"), QStringLiteral("From"), QStringLiteral("Objects"),
                             QStringLiteral("State")});
  modules_->setRootIsDecorated(true);
  modules_->setUniformRowHeights(true);
  modules_->setSortingEnabled(true);
  modules_->sortByColumn(kName, Qt::AscendingOrder);
  modules_->header()->setSectionResizeMode(kFrom, QHeaderView::Stretch);
  modules_->header()->setStretchLastSection(false);
  top_layout->addWidget(modules_);

  auto* middle = new QWidget(splitter);
  auto* middle_layout = new QVBoxLayout(middle);
  middle_layout->setContentsMargins(0, 0, 0, 0);
  failures_label_ = heading(QString(), middle);
  failures_label_->setObjectName(QStringLiteral("modulesFailuresLabel"));
  failures_ = new QListWidget(middle);
  failures_->setObjectName(QStringLiteral("modulesFailures"));
  failures_->setWordWrap(true);
  middle_layout->addWidget(failures_label_);
  middle_layout->addWidget(failures_);

  auto* bottom = new QWidget(splitter);
  auto* bottom_layout = new QVBoxLayout(bottom);
  bottom_layout->setContentsMargins(0, 0, 0, 0);
  bottom_layout->addWidget(heading(QStringLiteral("MIB files and folders loaded (remembered):"), bottom));
  auto* sources_row = new QHBoxLayout;
  sources_ = new QListWidget(bottom);
  sources_->setObjectName(QStringLiteral("mibSources"));
  sources_row->addWidget(sources_, 1);
  auto* buttons = new QVBoxLayout;
  remove_ = new QPushButton(QStringLiteral("&Remove"), bottom);
  remove_->setObjectName(QStringLiteral("removeMibSource"));
  remove_->setToolTip(QStringLiteral("Forget the file or folder and load the modules again without it"));
  auto* load_file = new QPushButton(QStringLiteral("Load &File…"), bottom);
  load_file->setObjectName(QStringLiteral("modulesLoadFile"));
  auto* load_folder = new QPushButton(QStringLiteral("Load F&older…"), bottom);
  load_folder->setObjectName(QStringLiteral("modulesLoadFolder"));
  buttons->addWidget(remove_);
  buttons->addWidget(load_file);
  buttons->addWidget(load_folder);
  buttons->addStretch(1);
  sources_row->addLayout(buttons);
  bottom_layout->addLayout(sources_row);

  splitter->addWidget(top);
  splitter->addWidget(middle);
  splitter->addWidget(bottom);
  splitter->setStretchFactor(0, 4);
  splitter->setStretchFactor(1, 1);
  splitter->setStretchFactor(2, 1);
  layout->addWidget(splitter, 1);

  auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
  layout->addWidget(close);

  connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(filter_, &QLineEdit::textChanged, this, [this] { apply_filter(); });
  connect(sources_, &QListWidget::itemSelectionChanged, this,
          [this] { remove_->setEnabled(!sources_->selectedItems().isEmpty()); });
  connect(remove_, &QPushButton::clicked, this, &ModulesWindow::remove_selected_source);
  connect(load_file, &QPushButton::clicked, &window_->mibs(), &MibModules::load_file);
  connect(load_folder, &QPushButton::clicked, &window_->mibs(), &MibModules::load_folder);
  connect(&window_->mibs(), &MibModules::changed, this, [this] {
    if (isVisible()) refresh();
  });
  refresh();
}

namespace {

// A problem under its module's row: the module's file is in the row above,
// so a problem in that file says only its line ("line 42: ..."); one in
// another file says which.
std::string warning_line(const mib::Problem& problem, const std::string& module_file) {
  if (problem.file.empty() || problem.file != module_file) return mib::problem_line(problem);
  if (problem.line <= 0) return problem.message;
  return "line " + std::to_string(problem.line) + ": " + problem.message;
}

}  // namespace

void ModulesWindow::refresh() {
  const mib::ModuleList& list = window_->mib_tree()->modules();
  QString summary = modules_summary(list);
  if (window_->mib_loading()) summary = QStringLiteral("Loading MIB modules… ") + summary;
  summary_->setText(summary);

  modules_->setSortingEnabled(false);
  modules_->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(list.modules.size()));
  for (const mib::ModuleSummary& m : list.modules) {
    auto* item = new ModuleItem;
    item->setText(kName, qt(m.name));
    item->setText(kFrom, m.file.empty() ? QStringLiteral("built in") : qt(m.file));
    item->setText(kObjects, QString::number(m.objects));
    item->setData(kObjects, Qt::UserRole, static_cast<qlonglong>(m.objects));
    item->setTextAlignment(kObjects, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(kState, qt(mib::module_state(m)));
    if (m.read_in_part) new QTreeWidgetItem(item, {qt(warning_line(*m.read_in_part, m.file))});
    for (const mib::Problem& p : m.warnings) new QTreeWidgetItem(item, {qt(warning_line(p, m.file))});
    items.append(item);
  }
  modules_->addTopLevelItems(items);
  // A warning's line takes the whole width.
  for (QTreeWidgetItem* item : items) {
    for (int i = 0; i < item->childCount(); ++i) item->child(i)->setFirstColumnSpanned(true);
  }
  modules_->setSortingEnabled(true);
  modules_->resizeColumnToContents(kName);
  modules_->resizeColumnToContents(kObjects);
  modules_->resizeColumnToContents(kState);
  apply_filter();

  failures_->clear();
  for (const mib::Problem& p : list.failures) failures_->addItem(qt(mib::problem_line(p)));
  failures_label_->setText(list.failures.empty() ? QStringLiteral("Failures: none")
                                                 : QStringLiteral("Failures (%1):").arg(list.failures.size()));
  failures_->setVisible(!list.failures.empty());

  sources_->clear();
  const MibSources& sources = window_->mibs().sources();
  for (const auto& [paths, kind] : {std::pair{&sources.files, QStringLiteral("File")},
                                    std::pair{&sources.folders, QStringLiteral("Folder")}}) {
    for (const QString& path : *paths) {
      auto* item = new QListWidgetItem(kind + QStringLiteral(": ") + path, sources_);
      item->setData(Qt::UserRole, path);
    }
  }
  if (sources_->count() == 0) {
    auto* none = new QListWidgetItem(QStringLiteral("None: MIB > Load MIB File… or Load MIB Folder… adds one"), sources_);
    none->setFlags(Qt::NoItemFlags);
  }
  remove_->setEnabled(false);
}

void ModulesWindow::remove_selected_source() {
  const QList<QListWidgetItem*> selected = sources_->selectedItems();
  if (selected.isEmpty()) return;
  const QString path = selected.first()->data(Qt::UserRole).toString();
  MibSources sources = window_->mibs().sources();
  const bool removed = sources.files.removeAll(path) + sources.folders.removeAll(path) > 0;
  if (removed) window_->mibs().set_sources(std::move(sources));
}

void ModulesWindow::apply_filter() {
  const QString text = filter_->text().trimmed();
  for (int i = 0; i < modules_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = modules_->topLevelItem(i);
    // Module rows alone are tested, since hiding one hides its warnings with it. The From text
    // counts too, so "built" finds the built-in modules.
    item->setHidden(!text.isEmpty() && !item->text(kName).contains(text, Qt::CaseInsensitive) &&
                    !item->text(kFrom).contains(text, Qt::CaseInsensitive));
  }
}

ModulesMenu::ModulesMenu(MainWindow* window) : QObject(window), window_(window) {
  setObjectName(QStringLiteral("modulesMenu"));
  action_ = new QAction(QStringLiteral("&Modules…"), this);
  action_->setObjectName(QStringLiteral("mibModulesAction"));
  // After the items that load modules.
  QMenu* menu = window->menus().mib;
  const QList<QAction*> actions = menu->actions();
  const qsizetype at = actions.indexOf(window->menus().load_mib_folder);
  if (at >= 0 && at + 1 < actions.size())
    menu->insertAction(actions[at + 1], action_);
  else
    menu->addAction(action_);
  connect(action_, &QAction::triggered, this, [this] { show_modules(); });
  connect(window, &MainWindow::mib_panel_made, this, [this](MibPanel* panel) {
    connect(panel, &MibPanel::modules_requested, this, [this] { show_modules(); });
  });
}

ModulesWindow* ModulesMenu::show_modules() {
  if (modules_window_ == nullptr) modules_window_ = new ModulesWindow(window_);
  modules_window_->refresh();
  show_over(modules_window_, window_);
  return modules_window_;
}

}  // namespace app
