// The terminal of the command line: blocks written whole and in order, a
// failed write that ends the run as Stop would, and the sink that makes the
// lines from a run's events (names form, a table's problems on standard
// error) without any network.
#include "cli/terminal.h"
#include "cli/names.h"
#include "mib/load.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "snmp/snmp.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  return text;
}

snmp::Vb integer(std::vector<std::uint32_t> oid, int value) {
  snmp::Vb vb{snmp::Oid(std::move(oid))};
  vb.set_int32(value);
  return vb;
}

// A walk of two answers, the second ended by `end`, told to `sink`.
void walk(ops::RunSink& sink, const std::vector<snmp::Vb>& first, const std::vector<snmp::Vb>& second,
          ops::WalkEnd end, int status = 0) {
  ops::Header header;
  header.request = ops::Request::walk;
  header.address = "127.0.0.1";
  header.timeout_ms = 1000;
  header.masked_community = u"p*******";
  sink.header(header);
  (void)sink.hand_over();
  sink.walk_bindings(first);
  (void)sink.hand_over();
  sink.walk_bindings(second);
  ops::WalkEnding ending;
  ending.end = end;
  ending.requests = 2;
  ending.objects = static_cast<std::int64_t>(first.size() + second.size());
  ending.status = status;
  snmp::Pdu answer;
  ending.answer = &answer;
  sink.walk_end(ending);
  (void)sink.hand_over();
  ops::Outcome outcome;
  outcome.result = end == ops::WalkEnd::end_of_view ? ops::RunOutcome::answered : ops::RunOutcome::failed;
  sink.finished(outcome);
}

TEST(Terminal, BlocksAreWrittenWholeAsUtf8AndErrorsBeforeThem) {
  File out(std::tmpfile()), err(std::tmpfile());
  {
    cli::Terminal terminal(out.get(), err.get());
    EXPECT_TRUE(terminal.write_block([] { return cli::BlockText{"first\n", ""}; }));
    EXPECT_TRUE(terminal.write_block([] { return cli::BlockText{"second\n", "why\n"}; }));
    terminal.print("table\n");
    terminal.error_line("after");
    EXPECT_TRUE(terminal.output_ok());
  }
  EXPECT_EQ(contents(out.get()), "first\nsecond\ntable\n");
  EXPECT_EQ(contents(err.get()), "why\nafter\n");
}

// Written apart, the blocks keep their order; drain waits for all of them.
TEST(Terminal, BlocksWrittenApartKeepTheirOrder) {
  File out(std::tmpfile()), err(std::tmpfile());
  std::string expected;
  {
    cli::Terminal terminal(out.get(), err.get());
    terminal.write_apart(true);
    terminal.hold_quick_blocks(true);
    for (int i = 0; i < 200; ++i) {
      const std::string line = "line " + std::to_string(i) + "\n";
      expected += line;
      EXPECT_TRUE(terminal.write_block([line] { return cli::BlockText{line, ""}; }));
    }
    terminal.drain();
    EXPECT_EQ(contents(out.get()), expected);
    EXPECT_TRUE(terminal.write_block([] { return cli::BlockText{"last\n", ""}; }));
    expected += "last\n";
  }  // what still waits is written before the terminal goes
  EXPECT_EQ(contents(out.get()), expected);
}

// Output that can no longer be written is remembered, and the run's next
// hand-over stops it, as Stop would; written apart, nothing more is taken.
TEST(Terminal, OutputThatCannotBeWrittenEndsTheRunAsStopWould) {
  for (const bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "apart" : "in place");
    File out(std::fopen("/dev/full", "w")), err(std::tmpfile());
    ASSERT_TRUE(out);
    cli::Terminal terminal(out.get(), err.get());
    terminal.write_apart(apart);
    cli::StopSwitch stop;
    cli::RunShow show;
    if (apart) show.names = std::async(std::launch::deferred, [] { return mib::builtin(); }).share();
    cli::TextSink sink(terminal, stop, show);
    ops::Header header;
    header.request = ops::Request::walk;
    header.address = "127.0.0.1";
    sink.header(header);
    ops::Flow flow = sink.hand_over();
    terminal.drain();
    EXPECT_FALSE(terminal.output_ok());
    if (!apart) {
      EXPECT_EQ(flow, ops::Flow::stop);
    }
    sink.walk_bindings(std::vector<snmp::Vb>{integer({1, 3, 6, 1, 2, 1, 1, 7, 0}, 72)});
    EXPECT_EQ(sink.hand_over(), ops::Flow::stop);
    EXPECT_TRUE(stop.raised());
    EXPECT_TRUE(stop.cancel()->triggered());
  }
}

// --names: each binding in names form, one line each; --table: no line on
// standard output, those of a problem on standard error, by their kind.
TEST(TextSink, NamesFormAndTableModeFromTheEventsAlone) {
  const std::vector<snmp::Vb> first{integer({1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 1}, 1)};
  const std::vector<snmp::Vb> second{integer({1, 3, 6, 1, 2, 1, 2, 2, 1, 8, 2}, 2)};
  {
    File out(std::tmpfile()), err(std::tmpfile());
    cli::Terminal terminal(out.get(), err.get());
    cli::StopSwitch stop;
    cli::RunShow show;
    show.names = std::async(std::launch::deferred, [] { return mib::builtin(); }).share();
    cli::TextSink sink(terminal, stop, show);
    walk(sink, first, second, ops::WalkEnd::end_of_view);
    terminal.drain();
    EXPECT_EQ(contents(out.get()),
              "SNMP++ snmpWalk to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms\n"
              "Community=p*******\n"
              "Oid = IF-MIB::ifOperStatus.1  Value = up(1)\n"
              "Oid = IF-MIB::ifOperStatus.2  Value = down(2)\n"
              "End of MIB Reached\n"
              "Total # of Requests = 2\n"
              "Total # of Objects  = 2\n");
    EXPECT_EQ(contents(err.get()), "");
    EXPECT_EQ(sink.outcome().result, ops::RunOutcome::answered);
  }
  {
    File out(std::tmpfile()), err(std::tmpfile());
    cli::Terminal terminal(out.get(), err.get());
    cli::StopSwitch stop;
    cli::RunShow show;
    const auto store = mib::builtin();
    show.table = std::make_shared<table::TableWalk>(*table::table_shape(store, {1, 3, 6, 1, 2, 1, 2, 2}));
    cli::TextSink sink(terminal, stop, show);
    walk(sink, first, second, ops::WalkEnd::failed, snmp::SNMP_CLASS_TIMEOUT);
    terminal.drain();
    EXPECT_EQ(contents(out.get()), "");
    EXPECT_EQ(contents(err.get()), "SNMP++ snmpWalk Error, SNMP++: SNMP request timed out\n");
    EXPECT_EQ(sink.ending_line(), u"SNMP++ snmpWalk Error, SNMP++: SNMP request timed out");
    const table::Table t = show.table->finish(sink.outcome().result, sink.ending_line());
    EXPECT_EQ(t.rows.size(), 2u);
    EXPECT_FALSE(t.unfinished.empty());
  }
}

// --translate TEXT...: one answer line each, in order; "-" reads standard input.
TEST(Translate, EveryTextInOrderAndStandardInput) {
  const auto store = mib::builtin();
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ASSERT_TRUE(in && out && err);
  std::fputs("ifDescr.3\r\n\n  1.3.6.1.2.1.4.34.1.3.1.4.127.0.0.1 \nnoSuchName\n", in);
  std::rewind(in);
  const int status = cli::translate_all(
      *store, {"sysName.0", "-", "SNMP-VIEW-BASED-ACM-MIB::vacmGroupName.3.\"test-user\"", "iso.3.6.1.2.1.1.5.0"}, in,
      out, err);
  const auto text_of = [](std::FILE* f) {
    std::rewind(f);
    std::string s;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) s.push_back(static_cast<char>(c));
    std::fclose(f);
    return s;
  };
  EXPECT_EQ(status, 2);
  EXPECT_EQ(text_of(out),
            "1.3.6.1.2.1.1.5.0\n"
            "1.3.6.1.2.1.2.2.1.2.3\n"
            "IP-MIB::ipAddressIfIndex.ipv4.\"127.0.0.1\"\n"
            "1.3.6.1.6.3.16.1.2.1.3.3.9.116.101.115.116.45.117.115.101.114\n"
            "1.3.6.1.2.1.1.5.0\n");
  EXPECT_EQ(text_of(err), "snmp-browser-cli: unknown OID or object name: noSuchName\n");
  std::fclose(in);
}

}  // namespace
