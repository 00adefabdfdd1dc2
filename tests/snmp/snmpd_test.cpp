// Get, GetNext and GetBulk against net-snmp's snmpd on 127.0.0.1, compared with
// what net-snmp's own snmpget / snmpgetnext / snmpbulkget read from the same
// agent. Values are compared, not their print forms: both sides are brought to
// one canonical text (numbers in decimal, OIDs dotted, octets in hex).
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "agents.h"
#include "snmp/snmp_pp.h"

using namespace snmp;

namespace {

using Bindings = std::vector<std::pair<std::string, std::string>>;  // OID, canonical value

// Objects whose value moves between two reads (uptime, traffic counters on lo).
bool is_volatile(const std::string& oid) {
  if (oid == "1.3.6.1.2.1.1.3.0") return true;  // sysUpTime
  const std::string if_entry = "1.3.6.1.2.1.2.2.1.";
  if (oid.rfind(if_entry, 0) == 0) {
    // stoi stops at the first dot, so the text after the prefix gives the column alone:
    // ...2.2.1.10.1 leaves "10.1" and yields 10, which is volatile, while ...2.2.1.6.1 yields 6
    // and is compared.
    const int column = std::stoi(oid.substr(if_entry.size()));
    return column >= 10;  // ifInOctets and the other counters
  }
  return false;
}

std::string canonical(const Vb& vb) {
  // Tested before the syntax, as theirs() does too, so a volatile object gets the same text on
  // both sides whatever it holds. Its OID and its place in the answer are still compared.
  if (is_volatile(vb.get_printable_oid())) return "(volatile)";
  switch (vb.get_syntax()) {
    case sNMP_SYNTAX::NOSUCHOBJECT: return "noSuchObject";
    case sNMP_SYNTAX::NOSUCHINSTANCE: return "noSuchInstance";
    case sNMP_SYNTAX::ENDOFMIBVIEW: return "endOfMibView";
    // The plain tick count, because the tool is run with -Ot and prints ticks as a number.
    case sNMP_SYNTAX::TIMETICKS: return std::to_string(std::get<std::uint32_t>(vb.value()));
    case sNMP_SYNTAX::OCTETS:
    case sNMP_SYNTAX::OPAQUE: {
      std::string hex;
      char buf[4];
      for (std::uint8_t b : std::get<std::vector<std::uint8_t>>(vb.value())) {
        // Two upper-case digits per octet, so 0x0A becomes "0A". theirs() keeps the tool's digits
        // as printed, so a dropped zero or lower case here would break the comparison. The buffer
        // holds two digits and the terminator.
        std::snprintf(buf, sizeof buf, "%02X", b);
        hex += buf;
      }
      return hex;
    }
    default: return vb.get_printable_value();
  }
}

// Keeps the order of the bindings and any duplicates, so comparing two Bindings checks order and
// count as well as values.
Bindings ours(const Pdu& pdu) {
  Bindings out;
  for (const Vb& vb : pdu.vbs()) out.emplace_back(vb.get_printable_oid(), canonical(vb));
  return out;
}

// Output of snmpget -On -Oe -Ot -Ox -OU -Oq: ".OID value" per binding; a long
// hex string continues on the following lines.
Bindings theirs(const std::string& text) {
  Bindings out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] != '.') {
      // Joined without a separator; the spaces and quotes inside are filtered out below. Text
      // before the first binding belongs to nothing and is dropped.
      if (!out.empty()) out.back().second += line;
      continue;
    }
    // For ".1.3 7" the space is at 4, so substr(1, 3) gives "1.3" and the value is "7". Without a
    // space the OID runs to the end of the line and the value is empty.
    const std::size_t sp = line.find(' ');
    out.emplace_back(line.substr(1, sp - 1), sp == std::string::npos ? "" : line.substr(sp + 1));
  }
  // A second pass, because a hex string is complete only after its continuation lines have been
  // joined.
  for (auto& [oid, value] : out) {
    if (is_volatile(oid)) {
      value = "(volatile)";
    } else if (value.rfind("No Such Object", 0) == 0) {
      value = "noSuchObject";
    } else if (value.rfind("No Such Instance", 0) == 0) {
      value = "noSuchInstance";
    } else if (value.rfind("No more variables", 0) == 0) {
      value = "endOfMibView";
    } else if (!value.empty() && value[0] == '"') {
      // Keeps only the hex digits of a quoted value: "6C 6F " becomes 6C6F, the form canonical()
      // builds. Unquoted values such as numbers never get here.
      std::string hex;
      for (char ch : value) {
        if (std::isxdigit(static_cast<unsigned char>(ch))) hex.push_back(ch);
      }
      value = hex;
    } else if (!value.empty() && value[0] == '.') {
      value.erase(0, 1);  // an OID value
    }
  }
  return out;
}

std::vector<std::string> tool(const std::string& name, const testsupport::SnmpdAgent& agent,
                              std::vector<std::string> extra) {
  std::vector<std::string> argv{name, "-v2c", "-c", agent.community(), "-m", "", "-On", "-Oe", "-Ot", "-Ox", "-OU",
                                "-Oq", "-r", "1", "-t", "2"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return argv;
}

class SnmpdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Snmp member's constructor has already filled status_ by now. A session that did not open
    // ends the test here, before any request.
    ASSERT_EQ(status_, SNMP_CLASS_SUCCESS);
    target_.set_version(version2c);
    target_.set_retry(1);
    // In hundredths of a second: 2 s, which with one retry matches the tool's -t 2 and -r 1.
    target_.set_timeout(200);
    target_.set_readcommunity(OctetStr(agent_.community().c_str()));
  }

  // Runs the net-snmp tool against the fixture's agent and parses what it prints. A failing tool
  // is reported with its output, but parsing goes on, since a function that returns a value cannot
  // use ASSERT.
  Bindings reference(const std::string& tool_name, std::vector<std::string> args) {
    args.insert(args.begin(), "127.0.0.1:" + std::to_string(agent_.port()));
    int exit_code = -1;
    const std::string text = testsupport::run_command(tool(tool_name, agent_, args), &exit_code);
    EXPECT_EQ(exit_code, 0) << text;
    return theirs(text);
  }

  // The order of these members matters. agent_ must exist before target_ asks for its port, and
  // status_ must be initialised before snmp_ writes its result there, or the -99 would overwrite
  // it.
  testsupport::SnmpdAgent agent_;
  int status_ = -99;
  Snmp snmp_{status_};
  CTarget target_{UdpAddress(("127.0.0.1/" + std::to_string(agent_.port())).c_str())};
};

// The last two OIDs name no existing instance, so the exception values are compared as well as
// real ones.
const std::vector<std::string> kObjects = {
    "1.3.6.1.2.1.1.1.0",     "1.3.6.1.2.1.1.2.0",          "1.3.6.1.2.1.1.3.0",     "1.3.6.1.2.1.1.4.0",
    "1.3.6.1.2.1.1.5.0",     "1.3.6.1.2.1.1.6.0",          "1.3.6.1.2.1.1.7.0",     "1.3.6.1.2.1.2.1.0",
    "1.3.6.1.2.1.2.2.1.1.1", "1.3.6.1.2.1.2.2.1.2.1",      "1.3.6.1.2.1.2.2.1.3.1", "1.3.6.1.2.1.2.2.1.5.1",
    "1.3.6.1.2.1.2.2.1.6.1", "1.3.6.1.2.1.4.20.1.1.127.0.0.1", "1.3.6.1.2.1.1.99.0", "1.3.6.1.2.1.1.1.0.5",
};

}  // namespace

TEST_F(SnmpdTest, GetGivesTheValuesSnmpgetReads) {
  for (const std::string& oid : kObjects) {
    SCOPED_TRACE(oid);
    Pdu pdu;
    pdu += Vb(Oid(oid.c_str()));
    // The answer replaces the contents of pdu, so the same object is then compared with the tool's
    // output.
    ASSERT_EQ(snmp_.get(pdu, target_), SNMP_CLASS_SUCCESS);
    EXPECT_EQ(pdu.get_type(), sNMP_PDU_RESPONSE);
    EXPECT_EQ(ours(pdu), reference("snmpget", {oid}));
  }
  // Known values, in the engine's own print form.
  Pdu pdu;
  pdu += Vb(Oid("1.3.6.1.2.1.1.5.0"));
  pdu += Vb(Oid("1.3.6.1.2.1.1.2.0"));
  ASSERT_EQ(snmp_.get(pdu, target_), SNMP_CLASS_SUCCESS);
  ASSERT_EQ(pdu.get_vb_count(), 2);
  EXPECT_EQ(pdu.vbs()[0].get_printable_value(), testsupport::SnmpdAgent::kSysName);
  EXPECT_EQ(pdu.vbs()[0].get_syntax(), sNMP_SYNTAX::OCTETS);
  EXPECT_EQ(pdu.vbs()[1].get_syntax(), sNMP_SYNTAX::OID);
}

TEST_F(SnmpdTest, GetNextGivesTheValuesSnmpgetnextReads) {
  for (const std::string oid : {"1.3.6.1.2.1.1", "1.3.6.1.2.1.1.4.0", "1.3.6.1.2.1.2.1.0", "1.3.6.1.2.1.2.2.1.2",
                                 "1.3.6.1.2.1.2.2.1.6.1", "1.3.6.1.2.1.4.20.1.1", "2"}) {
    SCOPED_TRACE(oid);
    Pdu pdu;
    pdu += Vb(Oid(oid));
    ASSERT_EQ(snmp_.get_next(pdu, target_), SNMP_CLASS_SUCCESS);
    EXPECT_EQ(ours(pdu), reference("snmpgetnext", {oid}));
  }
}

TEST_F(SnmpdTest, GetBulkGivesTheValuesSnmpbulkgetReads) {
  for (const std::string oid : {"1.3.6.1.2.1.1", "1.3.6.1.2.1.1.9.1.2", "1.3.6.1.2.1.2.2.1.1", "1.3.6.1.2.1.2",
                                 "1.3.6.1.6.3.15.1.2.2.1.3"}) {
    SCOPED_TRACE(oid);
    Pdu pdu;
    pdu += Vb(Oid(oid));
    ASSERT_EQ(snmp_.get_bulk(pdu, target_, 0, 10), SNMP_CLASS_SUCCESS);
    // One starting OID times ten repetitions gives ten bindings, the same request as -Cn0 -Cr10
    // makes.
    EXPECT_EQ(pdu.get_vb_count(), 10);
    EXPECT_EQ(ours(pdu), reference("snmpbulkget", {"-Cn0", "-Cr10", oid}));
  }
}

TEST_F(SnmpdTest, EndOfTheViewAndWrongCommunity) {
  Pdu pdu;
  pdu += Vb(Oid("2.0"));  // "2" alone would go out as 0.0, as a one-arc OID does
  ASSERT_EQ(snmp_.get_bulk(pdu, target_, 0, 10), SNMP_CLASS_SUCCESS);
  ASSERT_GE(pdu.get_vb_count(), 1);
  EXPECT_EQ(pdu.vbs()[0].get_syntax(), sNMP_SYNTAX::ENDOFMIBVIEW) << pdu.vbs()[0].get_printable_oid();

  // snmpd drops requests with an unknown community: the caller sees a time-out.
  target_.set_readcommunity(OctetStr("not-the-community"));
  // 200 ms, to keep this deliberate time-out short. The target belongs to this test's own fixture,
  // so no other test sees the change.
  target_.set_timeout(20);
  Pdu again;
  again += Vb(Oid("1.3.6.1.2.1.1.1.0"));
  EXPECT_EQ(snmp_.get(again, target_), SNMP_CLASS_TIMEOUT);
}
