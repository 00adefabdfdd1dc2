// The line formats, and the paths of the SNMPv2c workers that end before or
// without an answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents.h"
#include "frame.h"
#include "lines.h"
#include "ops/v2c/workers.h"
#include "recording_window.h"
#include "snmp/snmp_pp.h"
#include "v2c_capture.h"

namespace {

using opstest::run_v2c;
using testsupport::narrow;

snmp::Vb octets_vb(const char* oid, std::string value) {
  snmp::Vb vb{snmp::Oid(oid)};
  vb.set_octets(snmp::sNMP_SYNTAX::OCTETS, std::vector<std::uint8_t>(value.begin(), value.end()));
  return vb;
}

TEST(Lines, EachFormatExactly) {
  // Has an OID but no value set, so its line is expected to end in "Value = " with the trailing
  // space kept.
  snmp::Vb no_value{snmp::Oid("1.3.6.1.2.1.1.1.0")};
  snmp::Vb end_of_view{snmp::Oid("1.3.6.1.9")};
  end_of_view.set_exception(snmp::sNMP_SYNTAX::ENDOFMIBVIEW);
  // Each expected text includes its closing line feed, so a missing or doubled one fails. The text
  // for -21 is taken from the library itself, which leaves only the words around it fixed here.
  // error_line_with_code ends with the number in brackets, error_line without it; the workers
  // differ in which of the two forms they print.
  const std::pair<std::u16string, std::string> cases[] = {
      {ops::address_warning_line("10..0.0.1"), "Invalid Address or DNS Name, 10..0.0.1\n"},
      {ops::session_failure_line(-21), "SNMP++ Session Create Fail, " + std::string(snmp::Snmp::error_msg(-21)) + "\n"},
      {ops::header_line(ops::kGetLeadIns.header, "192.0.2.1", 2, 1000, false),
       "SNMP++ Get to 192.0.2.1 SNMPV2 Retries=1 Timeout=1000ms\n"},
      {ops::header_line(ops::kGetBulkLeadIns.header, "192.0.2.1", 2, 2000, true),
       "SNMP++ GetBulk to 192.0.2.1 SNMPV2 Retries=1 Timeout=2000ms Non Reptrs=0 Max Reps=10\n"},
      {ops::header_line(ops::kWalkLeadIns.header, "10.1.2.3", 3, 30000, false),
       "SNMP++ snmpWalk to 10.1.2.3 SNMPV3 Retries=1 Timeout=30000ms\n"},
      {ops::header_line(ops::kGetNextLeadIns.header, "10.1.2.3", 2, 0, false),
       "SNMP++ GetNext to 10.1.2.3 SNMPV2 Retries=1 Timeout=0ms\n"},
      {ops::community_line(u"p*******"), " Community=p*******\n"},
      {ops::community_line(u"*******"), " Community=*******\n"},
      {ops::binding_number_line(0), "VB nr: 0\n"},
      {ops::binding_line(octets_vb("1.3.6.1.2.1.1.5.0", "name")), "Oid = 1.3.6.1.2.1.1.5.0  Value = name\n"},
      {ops::binding_line(no_value), "Oid = 1.3.6.1.2.1.1.1.0  Value = \n"},
      {ops::syntax_line(4), "Syntax = 4\n"},
      {ops::exception_line(129), "Exception: 129 occured.\n"},
      {ops::error_line_with_code(ops::kGetLeadIns.error, -5), "SNMP++ Get Error, SNMP++: SNMP request timed out (-5)\n"},
      {ops::error_line_with_code(ops::kGetNextLeadIns.error, 2),
       "SNMP++ GetNext Error, SNMP: Variable does not exist (2)\n"},
      {ops::error_line(ops::kGetBulkLeadIns.error, -5), "SNMP++ GetBulk Error, SNMP++: SNMP request timed out\n"},
      {ops::error_line(ops::kWalkLeadIns.error, -12), "SNMP++ snmpWalk Error, SNMP++: Invalid Target\n"},
      {ops::end_of_view_line(end_of_view), "Oid = 1.3.6.1.9  End of MIB view.\n"},
      {ops::end_of_mib_line(), "End of MIB Reached\n"},
      {ops::request_total_line(6), "Total # of Requests = 6\n"},
      {ops::object_total_line(54), "Total # of Objects  = 54\n"},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(narrow(line), expected);
}

TEST(Lines, WideningKeepsEveryByteAsItsOwnUnit) {
  // Bytes from 0x80 up become the unit of the same number and are not decoded as UTF-8: 0xff gives
  // the one unit 0x00ff.
  EXPECT_EQ(ops::widen("a\x7f\x80\xff"), (std::u16string{u'a', 0x7f, 0x80, 0xff}));
  // The explicit length of 3 keeps the zero byte and the "y" in the string; built from the bare
  // literal it would end after "x".
  EXPECT_EQ(ops::widen(std::string("x\0y", 3)), (std::u16string{u'x', 0, u'y'}));
}

// Both time values come from the same whole seconds: 30 gives 3000 hundredths and 30000
// milliseconds. A refused field gives no numbers, only the line that names it.
TEST(ConvertNumbers, TimeoutInHundredthsAndMillisecondsOrOneLineNamingTheField) {
  struct Case {
    const char* port;
    const char* timeout;
    bool ok;
    unsigned long hundredths;
    std::int32_t ms;
    std::int32_t port_number;
    const char* line;
  };
  // The upper limit comes from the signed 32-bit milliseconds, whose largest value is 2147483647:
  // 2147483 seconds make 2147483000 and fit, 2147484 make 2147484000 and do not. A leading blank
  // and trailing letters are accepted in the port, and 65697 is kept whole here, its low 16 bits
  // being 65697 - 65536 = 161. An empty time out counts as invalid, while -1 is a number and so is
  // out of range.
  const Case cases[] = {
      {"161", "1", true, 100, 1000, 161, ""},
      {" 1161abc", "30", true, 3000, 30000, 1161, ""},
      {"65697", "0", true, 0, 0, 65697, ""},  // the target takes the low 16 bits
      {"2147483", "2147483", true, 214748300, 2147483000, 2147483, ""},
      {"x", "1", false, 0, 0, 0, "Invalid Port value \"x\": no request was sent.\n"},
      {"99999999999", "1", false, 0, 0, 0, "Invalid Port value \"99999999999\": no request was sent.\n"},
      {"161", "", false, 0, 0, 0, "Invalid time out value \"\": no request was sent.\n"},
      {"161", "2147484", false, 0, 0, 0, "Time out value \"2147484\" is out of range: no request was sent.\n"},
      {"161", "-1", false, 0, 0, 0, "Time out value \"-1\" is out of range: no request was sent.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.port) + "/" + c.timeout);
    std::u16string out;
    const auto n = ops::convert_numbers(c.port, c.timeout, out);
    // Must be an ASSERT: it leaves the test when the outcome is not the expected one, so the
    // remaining rows are not run either.
    ASSERT_EQ(n.has_value(), c.ok);
    EXPECT_EQ(narrow(out), c.line);
    // In the refused rows the three expected numbers are only fillers and are not compared.
    if (n) {
      EXPECT_EQ(n->timeout_hundredths, c.hundredths);
      EXPECT_EQ(n->timeout_ms, c.ms);
      EXPECT_EQ(n->port, c.port_number);
    }
  }
}

// The three tables below share one index, as do the expected texts in the later tests: 0 Get, 1
// GetNext, 2 GetBulk, 3 Walk. A change of order must be made in all of them.
const ops::V2cWorker kWorkers[] = {&ops::run_get, &ops::run_get_next, &ops::run_get_bulk, &ops::run_walk};
const char* const kHeaders[] = {"SNMP++ Get to ", "SNMP++ GetNext to ", "SNMP++ GetBulk to ", "SNMP++ snmpWalk to "};
const char* const kTails[] = {"", "", " Non Reptrs=0 Max Reps=10", ""};

TEST(V2cWorkers, NumbersThatAreNoNumbersEndTheRunBeforeAnythingIsSent) {
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(kHeaders[w]);
    const auto bad_port = run_v2c(kWorkers[w], "127.0.0.1", "port", "1.3", "1");
    // Comparing the list of blocks and not the joined text also shows that no header was handed
    // over before the numbers were checked.
    EXPECT_EQ(bad_port.texts(), (std::vector<std::string>{"Invalid Port value \"port\": no request was sent.\n"}));
    EXPECT_EQ(bad_port.finish_calls, 1);
    // After the address warning line, as the frame's order has it.
    const auto bad_both = run_v2c(kWorkers[w], "10..0.0.1", "161", "1.3", "99999999");
    // One string in the list: the address warning and the number error arrive together in a single
    // block. 99999999 seconds are far above the limit of 2147483.
    EXPECT_EQ(bad_both.texts(), (std::vector<std::string>{
                                    "Invalid Address or DNS Name, 10..0.0.1\n"
                                    "Time out value \"99999999\" is out of range: no request was sent.\n"}));
    EXPECT_EQ(bad_both.finish_calls, 1);
    EXPECT_FALSE(bad_both.call_after_finish);
  }
}

TEST(V2cWorkers, OidTextThatMakesNoOidEndsTheRunBeforeAnythingIsSent) {
  // Run control never hands such a text over; a worker still sends no request
  // for nothing. 127.0.0.1:9 would see nothing either way: nothing is sent.
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(kHeaders[w]);
    // A letter among the numbers, no number at all, and 4294967296, which is 2^32 and so one more
    // than a 32-bit sub-identifier can hold.
    for (const char* oid : {"1.3.6.1.2.1.x", ".", "1.3.6.1.4294967296"}) {
      const auto r = run_v2c(kWorkers[w], "127.0.0.1", "9", oid, "1");
      EXPECT_EQ(r.texts(), (std::vector<std::string>{"Invalid OID value \"" + std::string(oid) +
                                                     "\": no request was sent.\n"}));
      EXPECT_EQ(r.finish_calls, 1);
    }
  }
}

TEST(V2cWorkers, AddressTheEngineCannotUseEndsInInvalidTarget) {
  // Run control accepts "10..0.0.1"; the engine's strict parser does not.
  const std::string lead = "Invalid Address or DNS Name, 10..0.0.1\n";
  // The outer index is the worker, the inner one the block. The one-shot workers gather warning,
  // header and error into one block, while the walk hands its header over first and the error in a
  // second block. Get and GetNext print the error code (-12), GetBulk and the walk do not.
  const std::vector<std::vector<std::string>> expected = {
      {lead + "SNMP++ Get to 10..0.0.1 SNMPV2 Retries=1 Timeout=1000ms\n Community=p*******\n"
              "SNMP++ Get Error, SNMP++: Invalid Target (-12)\n"},
      {lead + "SNMP++ GetNext to 10..0.0.1 SNMPV2 Retries=1 Timeout=1000ms\n Community=p*******\n"
              "SNMP++ GetNext Error, SNMP++: Invalid Target (-12)\n"},
      {lead + "SNMP++ GetBulk to 10..0.0.1 SNMPV2 Retries=1 Timeout=1000ms Non Reptrs=0 Max Reps=10\n"
              " Community=p*******\nSNMP++ GetBulk Error, SNMP++: Invalid Target\n"},
      {lead + "SNMP++ snmpWalk to 10..0.0.1 SNMPV2 Retries=1 Timeout=1000ms\n Community=p*******\n",
       "SNMP++ snmpWalk Error, SNMP++: Invalid Target\n"},
  };
  for (int w = 0; w < 4; ++w) {
    // The time out is left at its default of "1", which is where the 1000ms in the headers comes
    // from.
    const auto c = run_v2c(kWorkers[w], "10..0.0.1", "161", "1.3.6.1.2.1.1.1.0");
    EXPECT_EQ(c.texts(), expected[w]);
    EXPECT_EQ(c.finish_calls, 1);
    EXPECT_FALSE(c.call_after_finish);
  }
}

TEST(V2cWorkers, NoAnswerGivesTheTimeoutErrorLine) {
  // A port number that was free a moment ago, so the request goes out but gets no answer and the
  // run ends in the timeout path, not in the invalid target one.
  const std::string port = std::to_string(testsupport::free_udp_port());  // nobody listens there
  const char* const errors[] = {"SNMP++ Get Error, SNMP++: SNMP request timed out (-5)\n",
                                "SNMP++ GetNext Error, SNMP++: SNMP request timed out (-5)\n",
                                "SNMP++ GetBulk Error, SNMP++: SNMP request timed out\n",
                                "SNMP++ snmpWalk Error, SNMP++: SNMP request timed out\n"};
  for (int w = 0; w < 4; ++w) {
    // A time out of 0 seconds keeps the four runs short, and the worker still has to report it as
    // a timeout.
    const auto c = run_v2c(kWorkers[w], "127.0.0.1", port, "1.3.6.1.2.1.1.1.0", "0");
    // Rebuilds the header from the tables above; only GetBulk has a tail, with its repetition
    // settings between the time out and the line feed.
    const std::string header = std::string(kHeaders[w]) + "127.0.0.1 SNMPV2 Retries=1 Timeout=0ms" + kTails[w] +
                               "\n Community=p*******\n";
    EXPECT_EQ(c.text(), header + errors[w]);
    // The joined text above cannot show where the blocks were cut, so this checks it: the walk
    // (index 3) hands over header and error separately, the others everything at once.
    EXPECT_EQ(c.blocks.size(), w == 3 ? 2u : 1u);
    EXPECT_EQ(c.finish_calls, 1);
  }
}

}  // namespace
