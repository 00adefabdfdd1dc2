/*
 * Builds the panel's widgets and drives them from two inputs, a new tree and the search text,
 * which meet in run_search(): it puts either the tree or the list of matches on top. A change of
 * the current index in either view runs through show_tree_entry() or show_match() to
 * show_details(), which records the node and OID shown. Picking, the context menu and the table
 * action read that record, not the views. The node is a plain pointer into the tree's store, so
 * the record has to be cleared when the tree is replaced.
 */
#include "mib/mib_panel.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "mib/pasted.h"
#include "mib/mib_models.h"
#include "mib/mib_text.h"

namespace app {

// A null node is allowed and gives false: show_menu() passes the current node as it is, and that
// is null for an arc without a name.
bool opens_as_table(const mib::Node* node) {
  return node != nullptr &&
         (node->kind == mib::Kind::table || node->kind == mib::Kind::row || node->kind == mib::Kind::column);
}

// Twelve modules with one warning and no failure give "12 modules loaded, 1 warning". The warnings
// arrive as a count, the failures as a list whose size is counted here.
QString modules_summary(const mib::ModuleList& list) {
  const std::size_t n = list.modules.size();
  QString text = n == 1 ? QStringLiteral("1 module loaded") : QStringLiteral("%1 modules loaded").arg(n);
  if (list.warnings > 0)
    text += list.warnings == 1 ? QStringLiteral(", 1 warning") : QStringLiteral(", %1 warnings").arg(list.warnings);
  if (!list.failures.empty())
    text += list.failures.size() == 1 ? QStringLiteral(", 1 failure") : QStringLiteral(", %1 failures").arg(list.failures.size());
  return text;
}

MibPanel::MibPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mibPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 2, 4);
  layout->setSpacing(3);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("mibSearch"));
  search_->setPlaceholderText(QStringLiteral("Search by name or OID"));
  search_->setClearButtonEnabled(true);
  layout->addWidget(search_);

  loading_ = new QLabel(QStringLiteral("Loading MIB modules…"), this);
  loading_->setObjectName(QStringLiteral("mibLoading"));
  loading_->hide();
  layout->addWidget(loading_);
  match_note_ = new QLabel(this);
  match_note_->setObjectName(QStringLiteral("mibMatchNote"));
  match_note_->hide();
  layout->addWidget(match_note_);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setChildrenCollapsible(false);
  views_ = new QStackedWidget(splitter);
  tree_model_ = new MibTreeModel(this);
  tree_view_ = new QTreeView(views_);
  tree_view_->setObjectName(QStringLiteral("mibTree"));
  tree_view_->setModel(tree_model_);
  tree_view_->setHeaderHidden(true);
  // The view measures one row and takes its height for the rest, which keeps a large tree quick;
  // it holds only while the rows are equally high.
  tree_view_->setUniformRowHeights(true);
  // The objects of a table lie ten arcs deep: a narrow indent, and the names
  // scroll sideways rather than being cut off.
  tree_view_->setIndentation(std::max(10, tree_view_->fontMetrics().averageCharWidth() * 2));
  // A stretched last section would be fitted to the view's width, and there would be nothing to
  // scroll sideways to. Sized to its contents, the single column grows as wide as the names need.
  tree_view_->header()->setStretchLastSection(false);
  tree_view_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree_view_->setExpandsOnDoubleClick(false);  // a double click picks the node
  tree_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_view_->setContextMenuPolicy(Qt::CustomContextMenu);
  match_model_ = new MibMatchModel(this);
  match_view_ = new QListView(views_);
  match_view_->setObjectName(QStringLiteral("mibMatches"));
  match_view_->setModel(match_model_);
  match_view_->setUniformItemSizes(true);
  match_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  match_view_->setContextMenuPolicy(Qt::CustomContextMenu);
  views_->addWidget(tree_view_);
  views_->addWidget(match_view_);

  details_ = new QPlainTextEdit(splitter);
  details_->setObjectName(QStringLiteral("mibDetails"));
  details_->setReadOnly(true);
  details_->setLineWrapMode(QPlainTextEdit::WidgetWidth);

  auto* problems_box = new QWidget(splitter);
  auto* problems_layout = new QVBoxLayout(problems_box);
  problems_layout->setContentsMargins(0, 0, 0, 0);
  problems_layout->setSpacing(2);
  problems_label_ = new QLabel(problems_box);
  problems_label_->setObjectName(QStringLiteral("mibProblemsLabel"));
  problems_ = new QListWidget(problems_box);
  problems_->setObjectName(QStringLiteral("mibProblems"));
  problems_->setWordWrap(true);
  problems_layout->addWidget(problems_label_);
  problems_layout->addWidget(problems_);
  // Hidden until set_tree() finds failures; the label and the list show and hide together through
  // this box.
  problems_box->hide();

  splitter->addWidget(views_);
  splitter->addWidget(details_);
  splitter->addWidget(problems_box);
  // The indexes follow the order of the addWidget() calls above, so a widget put in between shifts
  // these factors to the wrong parts.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  splitter->setStretchFactor(2, 1);
  layout->addWidget(splitter, 1);

  auto* foot = new QHBoxLayout;
  foot->setSpacing(4);
  modules_summary_ = new QLabel(this);
  modules_summary_->setObjectName(QStringLiteral("mibModulesSummary"));
  modules_summary_->setWordWrap(true);  // the panel may be narrow
  modules_button_ = new QPushButton(QStringLiteral("Modules…"), this);
  modules_button_->setObjectName(QStringLiteral("mibModulesButton"));
  modules_button_->setToolTip(QStringLiteral("The modules loaded, where from, and their warnings"));
  foot->addWidget(modules_summary_, 1);
  foot->addWidget(modules_button_);
  layout->addLayout(foot);
  connect(modules_button_, &QPushButton::clicked, this, &MibPanel::modules_requested);

  connect(search_, &QLineEdit::textChanged, this, [this] { run_search(); });
  // The selection model exists only since setModel() above. Another setModel() call would bring a
  // new selection model, without this connection; a new tree therefore goes into the existing
  // model.
  connect(tree_view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& index) { show_tree_entry(index); });
  connect(match_view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& index) { show_match(index); });
  connect(tree_view_, &QAbstractItemView::doubleClicked, this, [this] { pick_current(); });
  connect(match_view_, &QAbstractItemView::doubleClicked, this, [this] { pick_current(); });
  connect(tree_view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { show_menu(tree_view_, at); });
  connect(match_view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { show_menu(match_view_, at); });
  search_->installEventFilter(this);
  tree_view_->installEventFilter(this);
  match_view_->installEventFilter(this);
}

void MibPanel::set_tree(std::shared_ptr<const MibTree> tree) {
  tree_ = std::move(tree);
  // The current node may belong to the tree just replaced, so it is dropped before the models
  // change and their signals reach the slots.
  clear_details();
  tree_model_->set_tree(tree_);
  // Needed with an empty field too: it then empties the match list, whose nodes come from the
  // former store.
  run_search();

  // Only what failed: a module loaded with warnings is loaded (its warnings
  // are in the modules list).
  problems_->clear();
  // Stands in for the list of a null tree, so the lines below need no second path: no failures,
  // the box hidden, "0 modules loaded". Static, since a reference is bound to it.
  static const mib::ModuleList none;
  const mib::ModuleList& modules = tree_ ? tree_->modules() : none;
  for (const mib::Problem& p : modules.failures) problems_->addItem(QString::fromStdString(mib::problem_line(p)));
  problems_label_->setText(QStringLiteral("Failures (%1):").arg(modules.failures.size()));
  problems_->parentWidget()->setVisible(!modules.failures.empty());
  modules_summary_->setText(app::modules_summary(modules));
}

void MibPanel::set_loading(bool loading) { loading_->setVisible(loading); }

void MibPanel::run_search() {
  const QString text = search_->text().trimmed();
  // Cleared before the matches change: show_match() reads it for row 0, and an instance left from
  // the last text would be shown under another object.
  searched_instance_.clear();
  if (text.isEmpty() || !tree_) {
    match_model_->set_matches(nullptr, {});
    match_note_->hide();
    views_->setCurrentWidget(tree_view_);
    // Nothing searched, nothing shown: the details go with the text.
    tree_view_->selectionModel()->clear();
    // Clearing the selection reports an invalid index, which show_tree_entry() ignores, so the
    // details have to be cleared here.
    clear_details();
    return;
  }
  // Held in a variable of its own because the view on the next line only points into these bytes.
  const QByteArray utf8 = text.toUtf8();
  const std::string_view typed(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  // One more than is listed, to tell a full list from a cut one: 2000 matches are shown as "2000
  // matches", while 2001 are cut and noted as "The first 2000 matches".
  std::vector<const mib::Node*> matches = tree_->store().search(typed, kMaxMatches + 1);
  // What the text names exactly comes first, also where no name holds it
  // ("IF-MIB::ifDescr", "ifdescr.3", an instance OID pasted from a line).
  if (const std::optional<mib::Lookup> pasted = mib::find_pasted(tree_->store(), typed)) {
    // The search may have found the same node already; taking it out before it goes to the front
    // keeps it from being listed twice.
    matches.erase(std::remove(matches.begin(), matches.end(), pasted->node), matches.end());
    matches.insert(matches.begin(), pasted->node);
    if (!pasted->index.empty()) {
      // The instance is the object's OID followed by the index: for "ifDescr.3",
      // 1.3.6.1.2.1.2.2.1.2 and then 3. A name without an index leaves it empty, and row 0 shows
      // the object itself.
      searched_instance_ = pasted->node->oid;
      searched_instance_.insert(searched_instance_.end(), pasted->index.begin(), pasted->index.end());
    }
  }
  const bool more = matches.size() > kMaxMatches;
  if (more) matches.resize(kMaxMatches);
  // Counted now, as the vector is moved from on the next line.
  const std::size_t count = matches.size();
  match_model_->set_matches(tree_->store_ptr(), std::move(matches));
  if (count == 0) {
    match_note_->setText(QStringLiteral("No match"));
    clear_details();  // nothing found, nothing shown: not the last match's details
  }
  else if (more)
    match_note_->setText(QStringLiteral("The first %1 matches").arg(count));
  else
    match_note_->setText(count == 1 ? QStringLiteral("1 match") : QStringLiteral("%1 matches").arg(count));
  match_note_->show();
  views_->setCurrentWidget(match_view_);
  // Making row 0 current is what fills the details, through show_match(), so the searched instance
  // must be set by this point.
  if (count > 0) match_view_->setCurrentIndex(match_model_->index(0));
}

// An invalid index comes when the selection is cleared or the model reset; what is shown then
// stays until clear_details(). The OID is taken from the tree, since the entry of an unnamed arc
// has no node to ask.
void MibPanel::show_tree_entry(const QModelIndex& index) {
  if (!index.isValid() || !tree_) return;
  const int id = tree_model_->entry_of(index);
  show_details(tree_->entry(id).node, tree_->oid(id));
}

// The searched instance counts for row 0 alone, where run_search() puts the object the text names;
// any other row shows its object's own OID.
void MibPanel::show_match(const QModelIndex& index) {
  const mib::Node* node = match_model_->node(index);
  if (!node) return;
  // The object of a searched instance shows that instance.
  const bool instance = index.row() == 0 && !searched_instance_.empty();
  show_details(node, instance ? searched_instance_ : node->oid);
}

// A null node is an arc without a name, of which only the OID is shown. An OID other than the
// node's own is an instance of it and gets a line above the node's details. That line is formatted
// by the tree's store, so the tree must be set.
void MibPanel::show_details(const mib::Node* node, const mib::Arcs& oid) {
  current_node_ = node;
  current_oid_ = oid;
  QString text = node ? node_details(*node) : arc_details(oid);
  if (node != nullptr && oid != node->oid) {
    text = QStringLiteral("Instance: %1 (%2)\n")
               .arg(QString::fromStdString(tree_->store().format(oid)), QString::fromStdString(mib::dotted(oid))) +
           text;
  }
  details_->setPlainText(text);
}

void MibPanel::clear_details() {
  current_node_ = nullptr;
  current_oid_.clear();
  details_->clear();
}

QString MibPanel::current_request_oid() const {
  if (current_oid_.empty()) return {};
  // An instance is returned before oid_for_field() can add to it: for a scalar, 1.3.6.1.2.1.1.1.0
  // would otherwise become 1.3.6.1.2.1.1.1.0.0.
  if (current_node_ != nullptr && current_oid_ != current_node_->oid) {
    return QString::fromStdString(mib::dotted(current_oid_));
  }
  return oid_for_field(current_node_, current_oid_);
}

// Tries the OID itself first and then the object the store finds for it: 1.3.6.1.2.1.2.2.1.2.3 has
// no entry of its own and leads to ifDescr. When neither is in the tree it returns false and
// leaves the search and the selection alone.
bool MibPanel::reveal(const mib::Arcs& oid) {
  if (!tree_) return false;
  int id = tree_->find(oid);
  if (id < 0) {
    // An instance: its object.
    const mib::Lookup known = tree_->store().lookup(oid);
    if (known.node != nullptr) id = tree_->find(known.node->oid);
  }
  if (id < 0) return false;
  // Has to come before the selection below: clearing the text runs run_search() at once, which
  // brings the tree to the front but also clears its selection and the details.
  search_->clear();
  const QModelIndex index = tree_model_->index_of(id);
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) tree_view_->expand(up);
  tree_view_->setCurrentIndex(index);
  tree_view_->scrollTo(index);
  return true;
}

void MibPanel::pick_current() {
  if (current_oid_.empty()) return;
  emit picked(current_request_oid());
}

void MibPanel::show_menu(QWidget* view, const QPoint& where) {
  // The cast is valid because the callers pass one of the two item views; another kind of widget
  // must not be handed in.
  auto* item_view = static_cast<QAbstractItemView*>(view);
  const QModelIndex index = item_view->indexAt(where);
  if (!index.isValid()) return;
  // Makes the clicked item the current one, which also updates the current node. The actions below
  // and the receivers of menu_opening() work on that node.
  item_view->setCurrentIndex(index);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("mibMenu"));
  // popup() returns while the menu is still open, so the menu cannot live on the stack; it deletes
  // itself once closed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* pick = menu->addAction(QStringLiteral("Put into OID Field"));
  connect(pick, &QAction::triggered, this, [this] { pick_current(); });
  QAction* table = menu->addAction(QStringLiteral("Open as Table"));
  table->setEnabled(opens_as_table(current_node_));
  connect(table, &QAction::triggered, this, [this] {
    // Asked again on the click, because a new tree may have cleared the current node while the
    // menu was open.
    if (opens_as_table(current_node_)) emit open_as_table(current_node_->oid);
  });
  // Sent before popup(), so that the items others add are there when the menu is sized and placed.
  emit menu_opening(menu);
  menu->popup(item_view->viewport()->mapToGlobal(where));
}

// Sees the keys of the search field and both views before they do. Returning true keeps a key from
// the widget; whatever is not handled here goes on as usual.
bool MibPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if ((watched == tree_view_ || watched == match_view_) && enter) {
    pick_current();
    return true;
  }
  if (watched == search_ && key->modifiers() == Qt::NoModifier) {
    // Down or Enter from the search field goes on to the matches.
    if ((key->key() == Qt::Key_Down || enter) && views_->currentWidget() == match_view_ &&
        match_model_->rowCount() > 0) {
      match_view_->setFocus();
      // A match that is already current is kept, so going back to the field and down again does
      // not lose the place.
      if (!match_view_->currentIndex().isValid()) match_view_->setCurrentIndex(match_model_->index(0));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace app
