// View > Names in Lines through the real window against snmpd: off on a first
// start and remembered, the lines of a walk in names form (run control's, the
// command line's --names forms), lines already shown rewritten when it is
// switched, Copy, Save and the status line taking the lines as shown.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "agents.h"
#include "panes/output_panes.h"
#include "find/find_bar.h"
#include "menus.h"
#include "mib/load.h"
#include "panes/status_line.h"
#include "run/controls.h"
#include "run/run_control.h"
#include "settings.h"
#include "window_fixture.h"

namespace apptest {
namespace {

class NamesInLinesTest : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    testsupport::SnmpdOptions options;
    options.limited_view = true;
    agent_ = new testsupport::SnmpdAgent(options);
  }
  static void TearDownTestSuite() {
    delete agent_;
    agent_ = nullptr;
  }
  void SetUp() override {
    WindowTest::SetUp();
    window_->mibs().set_store(mib::builtin());
  }

  void walk_system() {
    edit(run::kAddress)->setText("127.0.0.1");
    edit(run::kPort)->setText(QString::number(agent_->port()));
    edit(run::kCommunity)->setText("public");
    edit(run::kOid)->setText("1.3.6.1.2.1.1");
    list(run::kRequestType)->setCurrentText("Walk");
    QTest::mouseClick(button(run::kStart), Qt::LeftButton);
    ASSERT_TRUE(wait_for([this] { return idle(); }, 60000));
  }
  app::ResultPane* pane() const { return qobject_cast<app::ResultPane*>(control(run::kSelectablePane)); }
  QStringList shown(int number) const {
    auto* p = qobject_cast<app::ResultPane*>(control(number));
    QStringList out;
    for (int i = 0; i < p->count(); ++i) out << p->line(i);
    return out;
  }
  static QStringList texts(const std::vector<std::u16string>& lines) {
    QStringList out;
    for (const auto& line : lines) out << QString::fromStdU16String(line);
    return out;
  }
  int row_of(const QString& start) const {
    for (int i = 0; i < pane()->count(); ++i)
      if (pane()->line(i).startsWith(start)) return i;
    return -1;
  }

  static testsupport::SnmpdAgent* agent_;
};
testsupport::SnmpdAgent* NamesInLinesTest::agent_ = nullptr;

TEST_F(NamesInLinesTest, LinesInNamesFormSwitchedBackAndForthAndRemembered) {
  QAction* names = window_->menus().names_in_lines;
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->text(), "Names in &Lines");
  EXPECT_TRUE(names->isCheckable());
  EXPECT_FALSE(names->isChecked());  // off on a first start

  names->setChecked(true);
  EXPECT_TRUE(app::Settings::names_in_lines());
  walk_system();
  const QStringList named = texts(window_->run_control().all_lines_named(*mib::builtin()));
  EXPECT_EQ(shown(run::kSelectablePane), named);
  EXPECT_EQ(shown(run::kRunningPane), named);
  EXPECT_TRUE(named.contains(QStringLiteral("Oid = SNMPv2-MIB::sysDescr.0  Value = ") +
                             testsupport::SnmpdAgent::kSysDescr));
  EXPECT_TRUE(named.contains("Oid = SNMPv2-MIB::sysObjectID.0  Value = NET-SNMP-TC::linux"));

  // The status line reads a line in names form.
  pane()->setCurrentRow(row_of("Oid = SNMPv2-MIB::sysObjectID.0"));
  EXPECT_EQ(by_name<app::StatusLine>("statusLine")->text(),
            "SNMPv2-MIB::sysObjectID.0 · OBJECT IDENTIFIER · NET-SNMP-TC::linux");

  // Off: the same lines by numbers, the same row still current; on again: names.
  const int row = pane()->currentRow();
  names->setChecked(false);
  EXPECT_FALSE(app::Settings::names_in_lines());
  EXPECT_EQ(shown(run::kSelectablePane), texts(window_->run_control().all_lines()));
  EXPECT_EQ(shown(run::kRunningPane), texts(window_->run_control().all_lines()));
  EXPECT_TRUE(pane()->line(row).startsWith("Oid = 1.3.6.1.2.1.1.2.0  Value = 1.3.6.1.4.1.8072.3.2.10"));
  EXPECT_EQ(pane()->currentRow(), row);
  names->setChecked(true);
  EXPECT_EQ(shown(run::kSelectablePane), named);

  // The find bar looks again in the rewritten lines.
  window_->find_bar()->open();
  QTest::keyClicks(window_->find_bar()->field(), "NET-SNMP-TC::linux");
  EXPECT_EQ(window_->find_bar()->match_count(), 1);
  names->setChecked(false);
  EXPECT_EQ(window_->find_bar()->match_count(), 0);
  names->setChecked(true);
  EXPECT_EQ(window_->find_bar()->match_count(), 1);
  window_->find_bar()->close_bar();

  // Copy and Save take the lines as shown.
  pane()->setFocus();
  pane()->selectAll();
  QApplication::clipboard()->clear();
  window_->panes().copy_selection();
  EXPECT_EQ(QApplication::clipboard()->text(), named.join('\n') + '\n');
  QTemporaryDir dir;
  dialogs_->file_name = dir.filePath("named.txt");
  window_->save_output();
  QFile saved(dir.filePath("named.txt"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromLatin1(saved.readAll()), named.join("\r\n") + "\r\n");

  // Cleared lines stay cleared when it is switched.
  window_->clear_panes();
  names->setChecked(false);
  EXPECT_EQ(pane()->count(), 0);

  // A new window starts as it was left.
  names->setChecked(true);
  window_.reset();
  window_ = std::make_unique<app::MainWindow>(dialogs_);
  EXPECT_TRUE(window_->menus().names_in_lines->isChecked());
  EXPECT_TRUE(window_->run_options().names != nullptr);
  EXPECT_TRUE(wait_for([this] { return !window_->mib_loading(); }));
}

// The lines are drawn in the form chosen, so it can be switched while a run goes on.
TEST_F(NamesInLinesTest, SwitchedWhileARunIsActive) {
  testsupport::SilentPeer silent;
  edit(run::kAddress)->setText("127.0.0.1");
  edit(run::kPort)->setText(QString::number(silent.port()));
  edit(run::kCommunity)->setText("public");
  edit(run::kOid)->setText("1.3.6.1.2.1.1");
  QTest::mouseClick(button(run::kStart), Qt::LeftButton);
  ASSERT_TRUE(window_->run_control().run_active());
  emit window_->menus().view->aboutToShow();
  EXPECT_TRUE(window_->menus().names_in_lines->isEnabled());
  window_->menus().names_in_lines->trigger();
  EXPECT_TRUE(window_->run_control().run_active());
  window_->menus().names_in_lines->trigger();
  QTest::mouseClick(button(run::kStop), Qt::LeftButton);
  ASSERT_TRUE(wait_for([this] { return idle(); }));
  emit window_->menus().view->aboutToShow();
  EXPECT_TRUE(window_->menus().names_in_lines->isEnabled());
}

// View > Units in Values: off on a first start, for the names form only,
// remembered, and asked of every run.
TEST_F(NamesInLinesTest, UnitsInValuesGoWithNames) {
  QAction* names = window_->menus().names_in_lines;
  QAction* units = window_->menus().units_in_values;
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->text(), "&Units in Values");
  EXPECT_FALSE(units->isChecked());
  EXPECT_FALSE(window_->run_options().names_form.units);
  names->setChecked(false);
  emit window_->menus().view->aboutToShow();
  EXPECT_FALSE(units->isEnabled());
  names->setChecked(true);
  emit window_->menus().view->aboutToShow();
  EXPECT_TRUE(units->isEnabled());
  units->setChecked(true);
  EXPECT_TRUE(app::Settings::units_in_values());
  EXPECT_TRUE(window_->run_options().names_form.units);
  walk_system();
  EXPECT_EQ(shown(run::kSelectablePane), texts(window_->run_control().all_lines_named(*mib::builtin(), {.units = true})));
  units->setChecked(false);
  EXPECT_FALSE(app::Settings::units_in_values());
  EXPECT_EQ(shown(run::kSelectablePane), texts(window_->run_control().all_lines_named(*mib::builtin())));
}

}  // namespace
}  // namespace apptest
