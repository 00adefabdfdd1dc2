// The Devices window: the saved devices in a tree by group, a filter, and
// Open (double click or Enter), Edit..., Delete, Credential Sets...,
// Import... and Export.... It only shows and asks: the devices menu does the work.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace devices {
struct Book;
}

namespace app {

class DevicesWindow : public QWidget {
  Q_OBJECT

 public:
  explicit DevicesWindow(QWidget* parent);

  // Shows the book's devices, keeping the selection and the filter.
  void show_book(const devices::Book& book);
  // The device selected, or empty.
  QString selected_device() const;
  // Selects the device of that name (false when the filter hides it or there is none).
  bool select_device(const QString& name);

  QLineEdit* filter() const { return filter_; }
  QTreeWidget* tree() const { return tree_; }
  QPushButton* delete_button() const { return delete_; }

 signals:
  void open_requested(const QString& name);
  void edit_requested(const QString& name);
  void delete_requested(const QString& name);
  void credential_sets_requested();
  void import_requested();
  void export_requested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void apply_filter();
  void update_buttons();
  QTreeWidgetItem* group_item(const QString& group);

  QLineEdit* filter_;
  QTreeWidget* tree_;
  QLabel* empty_;
  QPushButton* open_;
  QPushButton* edit_;
  QPushButton* delete_;
};

}  // namespace app
