// The snapshot library: the three readers, the .snmprec writer, redaction and
// the comparison, on texts made here (no device, no network).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "snapshot/compare.h"
#include "snapshot/read.h"
#include "snapshot/write.h"

namespace {

using snapshot::Binding;
using snapshot::Oid;
using snapshot::Type;

Binding make(Oid oid, Type type) {
  Binding b;
  b.oid = std::move(oid);
  b.type = type;
  return b;
}

Binding text(Oid oid, std::string value) {
  Binding b = make(std::move(oid), Type::kOctetString);
  b.bytes = std::move(value);
  return b;
}

// One binding of every type, in OID order.
snapshot::Snapshot every_type() {
  snapshot::Snapshot s;
  auto add = [&](Type type, auto set) {
    Binding b = make({1, 3, 6, 1, 4, 1, 99999, static_cast<std::uint32_t>(s.bindings.size() + 1), 0}, type);
    set(b);
    s.bindings.push_back(b);
  };
  add(Type::kInteger, [](Binding& b) { b.integer = -42; });
  add(Type::kOctetString, [](Binding& b) { b.bytes = "plain text | with bar"; });
  add(Type::kOctetString, [](Binding& b) { b.bytes = std::string("\x00\x01\x7f\x80\xfe\xff", 6); });
  add(Type::kOctetString, [](Binding& b) { b.bytes = " edge spaces "; });
  add(Type::kOctetString, [](Binding& b) { b.bytes = ""; });
  add(Type::kNull, [](Binding&) {});
  add(Type::kObjectId, [](Binding& b) { b.oid_value = {1, 3, 6, 1, 2, 1, 1, 1, 0}; });
  add(Type::kIpAddress, [](Binding& b) { b.bytes = std::string("\xc0\x00\x02\x01", 4); });
  add(Type::kCounter32, [](Binding& b) { b.number = 4294967295u; });
  add(Type::kGauge32, [](Binding& b) { b.number = 123456; });
  add(Type::kTimeTicks, [](Binding& b) { b.number = 10458207; });
  add(Type::kOpaque, [](Binding& b) { b.bytes = "\x9f\x78\x04"; });
  add(Type::kCounter64, [](Binding& b) { b.number = 18446744073709551615ull; });
  add(Type::kNoSuchInstance, [](Binding&) {});
  return s;
}

TEST(SnmprecTest, WritesSnmpsimTagsAndReadsThemBack) {
  const snapshot::Snapshot s = every_type();
  const std::string text = snapshot::to_snmprec(s);
  EXPECT_NE(text.find("1.3.6.1.4.1.99999.1.0|2|-42\n"), std::string::npos);
  EXPECT_NE(text.find("1.3.6.1.4.1.99999.2.0|4|plain text | with bar\n"), std::string::npos);
  EXPECT_NE(text.find("1.3.6.1.4.1.99999.3.0|4x|00017f80feff\n"), std::string::npos);
  EXPECT_NE(text.find("1.3.6.1.4.1.99999.4.0|4x|20656467652073706163657320\n"), std::string::npos);
  EXPECT_NE(text.find("1.3.6.1.4.1.99999.8.0|64|192.0.2.1\n"), std::string::npos);
  EXPECT_NE(text.find("1.3.6.1.4.1.99999.11.0|67|10458207\n"), std::string::npos);
  EXPECT_NE(text.find("1.3.6.1.4.1.99999.12.0|68x|9f7804\n"), std::string::npos);
  EXPECT_NE(text.find("1.3.6.1.4.1.99999.14.0|129|\n"), std::string::npos);

  const auto back = snapshot::read_text(text, "every.snmprec");
  ASSERT_TRUE(back.snapshot) << back.error.text();
  EXPECT_EQ(back.format, snapshot::Format::kSnmprec);
  EXPECT_EQ(back.snapshot->bindings, s.bindings);
}

TEST(SnmprecTest, WriteReplacesTheFileOnlyWhenComplete) {
  const auto dir = std::filesystem::temp_directory_path() / ("snapshot-write-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "device.snmprec").string();
  std::string error;
  ASSERT_TRUE(snapshot::write_snmprec(path, every_type(), error)) << error;
  const auto back = snapshot::read_file(path);
  ASSERT_TRUE(back.snapshot) << back.error.text();
  EXPECT_EQ(back.snapshot->bindings.size(), every_type().bindings.size());
  // A folder that does not exist: an error naming the file, nothing left behind.
  EXPECT_FALSE(snapshot::write_snmprec((dir / "missing" / "x.snmprec").string(), every_type(), error));
  EXPECT_NE(error.find("x.snmprec"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
  std::filesystem::remove_all(dir);
}

struct BadCase {
  const char* what;
  const char* text;
  const char* error;  // the whole "file:line: message" or its start
};

TEST(ReadTest, BadFilesNameTheFileAndLine) {
  const BadCase cases[] = {
      {"truncated snmprec line", "1.3.6.1.2.1.1.1.0|4|ok\n1.3.6.1.2.1.1.2.0|6\n", "bad.txt:2: truncated line"},
      {"unknown tag", "1.3.6.1.2.1.1.1.0|3|x\n", "bad.txt:1: unknown tag \"3\""},
      {"variation module value", "1.3.6.1.2.1.1.1.0|2:numeric|rate=1,initial=forty\n",
       "bad.txt:1: bad value \"forty\" for tag 2"},
      {"only values made when asked", "1.3.6.1.2.1|:sql|snmprec\n", "bad.txt: empty"},
      {"walk bad opaque", ".1.3.6.1.4.1.2021.10.1.6.1 = Opaque: Float: fast\n", "bad.txt:1: bad Opaque value"},
      {"walk bad opaque kind", ".1.3.6.1.4.1.2021.10.1.6.1 = Opaque: Quad: 1\n", "bad.txt:1: bad Opaque value"},
      {"sapwalk type", "1.3.6.1.2.1.1.1.0  , Text , a\n", "bad.txt:1: unknown type \"Text\""},
      {"sapwalk hex", "1.3.6.1.2.1.1.1.0  , OctetString , 0xZZ\n", "bad.txt:1: bad hex value"},
      {"odd hex", "1.3.6.1.2.1.1.1.0|4x|abc\n", "bad.txt:1: bad hex value for tag 4"},
      {"not hex", "1.3.6.1.2.1.1.1.0|4x|zz\n", "bad.txt:1: bad hex value for tag 4"},
      {"hex integer", "1.3.6.1.2.1.1.1.0|2x|01\n", "bad.txt:1: tag 2 takes no hex value"},
      {"integer text", "1.3.6.1.2.1.1.1.0|2|forty\n", "bad.txt:1: bad value \"forty\" for tag 2"},
      {"counter too big", "1.3.6.1.2.1.1.1.0|65|4294967296\n", "bad.txt:1: bad value"},
      {"ip address", "1.3.6.1.2.1.1.1.0|64|1.2.3\n", "bad.txt:1: bad value"},
      {"bad oid", "1.3.6.x.1|4|a\n", "bad.txt:1: not a snapshot"},
      {"out of order", "1.3.6.1.2.1.1.2.0|4|b\n\n1.3.6.1.2.1.1.1.0|4|a\n",
       "bad.txt:3: OID 1.3.6.1.2.1.1.1.0 is out of order: it does not come after 1.3.6.1.2.1.1.2.0 (line 1)"},
      {"duplicate", "1.3.6.1.2.1.1.1.0|4|a\n1.3.6.1.2.1.1.1.0|4|a\n", "bad.txt:2: OID 1.3.6.1.2.1.1.1.0 is out of order"},
      {"unknown walk type", ".1.3.6.1.2.1.1.1.0 = Float: 1.5\n", "bad.txt:1: unknown type \"Float\""},
      {"walk without -On", "SNMPv2-MIB::sysDescr.0 = STRING: x\n", "bad.txt:1: the OID \"SNMPv2-MIB::sysDescr.0\" is not numeric: take the walk with -On"},
      {"walk symbolic line later", ".1.3.6.1.2.1.1.1.0 = STRING: \"a\"\nSNMPv2-MIB::sysName.0 = STRING: b\n",
       "bad.txt:2: the OID \"SNMPv2-MIB::sysName.0\" is not numeric"},
      {"walk open quote", ".1.3.6.1.2.1.1.1.0 = STRING: \"never closed\n", "bad.txt:1: truncated STRING"},
      {"walk bad hex", ".1.3.6.1.2.1.1.1.0 = Hex-STRING: 0G 11\n", "bad.txt:1: bad hex value"},
      {"walk stray line", ".1.3.6.1.2.1.1.1.0 = INTEGER: 1\nhello\n", "bad.txt:2: not a line of snmpwalk -On output"},
      {"result line cut", "Oid = 1.3.6.1.2.1.1.1.0\n", "bad.txt:1: truncated line"},
      {"result name unknown", "Oid = sysDescr.0  Value = x\n", "bad.txt:1: not a valid OID or known name"},
      {"result out of order", "Oid = 1.3.6.1.2.1.1.2.0  Value = a\nOid = 1.3.6.1.2.1.1.1.0  Value = b\n",
       "bad.txt:2: OID 1.3.6.1.2.1.1.1.0 is out of order"},
      {"nul byte", std::string_view("1.3.6.1.2.1.1.1.0|4|a\0b\n", 24).data(), "bad.txt:1: a NUL byte"},
      {"empty", "\n# only a comment\n", "bad.txt: empty"},
      {"prose", "Dear vendor, here is the walk\n", "bad.txt:1: not a snapshot"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string_view text = std::string_view(c.what) == "nul byte"
                                      ? std::string_view("1.3.6.1.2.1.1.1.0|4|a\0b\n", 24)
                                      : std::string_view(c.text);
    const auto r = snapshot::read_text(text, "bad.txt");
    ASSERT_FALSE(r.snapshot);
    EXPECT_EQ(r.error.text().substr(0, std::string_view(c.error).size()), c.error) << r.error.text();
  }
}

TEST(ReadTest, HugeFilesAndEndlessLinesEndWithAnError) {
  const auto dir = std::filesystem::temp_directory_path() / ("snapshot-big-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // A sparse 1 GiB file: refused by its size, without reading it.
  const std::string huge = (dir / "huge.snmprec").string();
  {
    const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1ll << 30), 0);
    ::close(fd);
  }
  auto r = snapshot::read_file(huge);
  ASSERT_FALSE(r.snapshot);
  EXPECT_EQ(r.error.text(), huge + ": larger than 256 MiB; a snapshot this big is not read");
  // A generated line of 2 MiB after a good one.
  const std::string endless = (dir / "endless.snmprec").string();
  {
    std::ofstream out(endless, std::ios::binary);
    out << "1.3.6.1.2.1.1.1.0|4|fine\n1.3.6.1.2.1.1.2.0|4|" << std::string(2u << 20, 'a') << "\n";
  }
  r = snapshot::read_file(endless);
  ASSERT_FALSE(r.snapshot);
  EXPECT_EQ(r.error.text(), endless + ":2: line longer than 1 MiB");
  // Not there at all, and a folder.
  r = snapshot::read_file((dir / "absent.snmprec").string());
  EXPECT_EQ(r.error.text(), (dir / "absent.snmprec").string() + ": No such file or directory");
  r = snapshot::read_file(dir.string());
  EXPECT_EQ(r.error.text(), dir.string() + ": a folder, not a file");
  std::filesystem::remove_all(dir);
}

TEST(ReadTest, NetSnmpWalkOutput) {
  const char* text =
      ".1.3.6.1.2.1.1.1.0 = STRING: \"Linux \\\"quoted\\\" host\"\n"
      ".1.3.6.1.2.1.1.2.0 = OID: .1.3.6.1.4.1.8072.3.2.10\n"
      ".1.3.6.1.2.1.1.3.0 = Timeticks: (10458207) 1 day, 5:03:02.07\n"
      ".1.3.6.1.2.1.1.4.0 = STRING: \"two\n"
      "lines\"\n"
      ".1.3.6.1.2.1.1.5.0 = \"\"\n"
      ".1.3.6.1.2.1.2.2.1.3.1 = INTEGER: softwareLoopback(24)\n"
      ".1.3.6.1.2.1.2.2.1.4.1 = INTEGER: -5\n"
      ".1.3.6.1.2.1.2.2.1.5.1 = Gauge32: 10000000\n"
      ".1.3.6.1.2.1.2.2.1.6.2 = Hex-STRING: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"
      "10 11 \n"
      ".1.3.6.1.2.1.2.2.1.10.1 = Counter32: 123\n"
      ".1.3.6.1.2.1.4.20.1.1.127.0.0.1 = IpAddress: 127.0.0.1\n"
      ".1.3.6.1.2.1.31.1.1.1.6.1 = Counter64: 18446744073709551615\n"
      ".1.3.6.1.2.1.99.1.0 = No Such Object available on this agent at this OID\n"
      ".1.3.6.1.2.1.99.1.0 = No more variables left in this MIB View (It is past the end of the MIB tree)\n";
  const auto r = snapshot::read_text(text, "walk.txt");
  ASSERT_TRUE(r.snapshot) << r.error.text();
  EXPECT_EQ(r.format, snapshot::Format::kNetSnmpWalk);
  const auto& b = r.snapshot->bindings;
  ASSERT_EQ(b.size(), 13u);
  EXPECT_EQ(b[0].bytes, "Linux \"quoted\" host");
  EXPECT_EQ(snapshot::printable(b[1]), "1.3.6.1.4.1.8072.3.2.10");
  EXPECT_EQ(b[2].type, Type::kTimeTicks);
  EXPECT_EQ(b[2].number, 10458207u);
  EXPECT_EQ(b[3].bytes, "two\nlines");
  EXPECT_EQ(b[4].type, Type::kOctetString);
  EXPECT_EQ(b[4].bytes, "");
  EXPECT_EQ(b[5].integer, 24);
  EXPECT_EQ(b[6].integer, -5);
  EXPECT_EQ(b[7].type, Type::kGauge32);
  EXPECT_EQ(b[8].bytes.size(), 18u);
  EXPECT_EQ(b[9].type, Type::kCounter32);
  EXPECT_EQ(snapshot::printable(b[10]), "127.0.0.1");
  EXPECT_EQ(b[11].number, 18446744073709551615ull);
  EXPECT_EQ(b[12].type, Type::kNoSuchObject);
}

// What other tools write: snmpsim's raw IpAddress and its variation modules,
// net-snmp's Opaque types, a multi-line string's CR LF, -Ot's TimeTicks and
// SimpleAgentPro's sapwalk.
TEST(ReadTest, OtherToolsForms) {
  struct Case {
    const char* what;
    std::string text;
    Type type;
    std::string bytes;        // kOctetString, kOpaque, kIpAddress
    std::uint64_t number = 0;  // the numbers (an INTEGER's too)
    std::size_t notes = 0;
  };
  const std::string oid = "1.3.6.1.2.1.1.1.0";
  const Case cases[] = {
      {"IpAddress of four raw bytes", oid + "|64|J}M}\n", Type::kIpAddress, "J}M}"},
      {"IpAddress dotted, blank after", oid + "|64|10.0.0.1 \n", Type::kIpAddress, std::string("\x0a\0\0\x01", 4)},
      {"a string keeps its blanks", oid + "|4|two  \n", Type::kOctetString, "two  "},
      {"numeric: its initial value", oid + "|67:numeric|rate=100,initial=123999999\n", Type::kTimeTicks, "", 123999999},
      {"numeric without one: 0", oid + "|67:numeric|rate=0.001\n", Type::kTimeTicks, "", 0},
      {"writecache with commas", oid + "|4:writecache|value=zeus (you, can change)\n", Type::kOctetString,
       "zeus (you, can change)"},
      {"a hex value", oid + "|4:error|op=set,status=commitfailed,hexvalue=00127962f940\n", Type::kOctetString,
       std::string("\0\x12\x79\x62\xf9\x40", 6)},
      {"values made when asked", oid + "|4:subprocess|echo x\n1.3.6.1.2.1.1.2.0|:multiplex|dir=x\n" +
                                     "1.3.6.1.2.1.1.5.0|4|kept\n",
       Type::kOctetString, "kept", 0, 2},
      {"Opaque Float", "." + oid + " = Opaque: Float: 0.460000\n", Type::kOpaque, "\x9f\x78\x04\x3e\xeb\x85\x1f"},
      {"Opaque Double", "." + oid + " = Opaque: Double: 25.0\n", Type::kOpaque, std::string("\x9f\x78\x04\x41\xc8\0\0", 7)},
      {"Opaque Int64", "." + oid + " = Opaque: Int64: -129\n", Type::kOpaque, "\x9f\x7a\x02\xff\x7f"},
      {"Opaque UInt64", "." + oid + " = Opaque: UInt64: 81985529216486895\n", Type::kOpaque,
       "\x9f\x7b\x08\x01\x23\x45\x67\x89\xab\xcd\xef"},
      {"Opaque Counter64", "." + oid + " = Opaque: Counter64: 18446744073709551615\n", Type::kOpaque,
       std::string("\x9f\x76\x09\0\xff\xff\xff\xff\xff\xff\xff\xff", 12)},
      {"Opaque plain", "." + oid + " = OPAQUE: 01 02 \n", Type::kOpaque, "\x01\x02"},
      {"CR LF in a string", "." + oid + " = STRING: \"one\r\ntwo\"\n", Type::kOctetString, "one\r\ntwo"},
      {"a file of CR LF lines", "." + oid + " = STRING: \"one\r\ntwo\"\r\n", Type::kOctetString, "one\ntwo"},
      {"-Ot TimeTicks", "." + oid + " = 121722922\n", Type::kTimeTicks, "", 121722922},
      {"sapwalk text", oid + "             , OctetString , MS TCP Loopback interface\r\n", Type::kOctetString,
       "MS TCP Loopback interface"},
      {"sapwalk hex", oid + " , OctetString , 0x000e35d33d53\r\n", Type::kOctetString,
       std::string("\0\x0e\x35\xd3\x3d\x53", 6)},
      {"sapwalk counter", oid + "  , Counter     , 4294967295\r\n", Type::kCounter32, "", 4294967295u},
      {"sapwalk address", oid + "  , IpAddress   , 127.0.0.1\r\n", Type::kIpAddress, std::string("\x7f\0\0\x01", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = snapshot::read_text(c.text, "tool.txt");
    ASSERT_TRUE(r.snapshot) << r.error.text();
    const Binding& b = r.snapshot->bindings.back();
    EXPECT_EQ(b.type, c.type);
    EXPECT_EQ(b.bytes, c.bytes);
    EXPECT_EQ(b.type == Type::kInteger ? static_cast<std::uint64_t>(b.integer) : b.number, c.number);
    EXPECT_EQ(r.notes.size(), c.notes);
  }
  const auto r = snapshot::read_text(oid + "|4:subprocess|echo x\n1.3.6.1.2.1.1.3.0|4:subprocess|echo y\n" +
                                         "1.3.6.1.2.1.1.5.0|4|kept\n",
                                     "tool.txt");
  ASSERT_TRUE(r.snapshot);
  EXPECT_EQ(r.notes, std::vector<std::string>{"2 objects left out: snmpsim's subprocess module makes their values "
                                              "only when asked"});
}

TEST(ReadTest, ResultLinesAsSaved) {
  // A walk's lines as the window saves them (trimmed), a hex dump of 18 bytes
  // over two lines, then a Get with its syntax lines.
  const char* text =
      "SNMP++ snmpWalk to 127.0.0.1 SNMPV2 Retries=1 Timeout=1000ms\r\n"
      "Community=p*******\r\n"
      "Oid = 1.3.6.1.2.1.1.1.0  Value = Linux box\r\n"
      "Oid = 1.3.6.1.2.1.1.3.0  Value = 1 day 5:03:02.07\r\n"
      "Oid = 1.3.6.1.2.1.1.4.0  Value = first line\r\n"
      "second line\r\n"
      "Oid = 1.3.6.1.2.1.1.7.0  Value = 72\r\n"
      "Oid = 1.3.6.1.2.1.2.2.1.6.2  Value =   00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F    ................\r\n"
      "10 41                                              .A\r\n"
      "Oid = 1.3.6.1.2.1.2.2.1.10.1  Value = 18446744073709551615\r\n"
      "Oid = 1.3.6.1.2.1.2.2.1.11.1  Value = 007\r\n"
      "Oid = 1.3.6.1.2.1.2.2.1.12.1  Value =\r\n"
      "End of MIB Reached\r\n"
      "Total # of Requests = 2\r\n"
      "Total # of Objects  = 9\r\n"
      "VB nr: 0\r\n"
      "Oid = 1.3.6.1.2.1.4.1.0  Value = 2\r\n"
      "Syntax = 66\r\n"
      "VB nr: 1\r\n"
      "Oid = 1.3.6.1.2.1.4.2.0  Value =\r\n"
      "Syntax = 129\r\n"
      "Exception: 129 occured.\r\n";
  const auto r = snapshot::read_text(text, "lines.txt");
  ASSERT_TRUE(r.snapshot) << r.error.text();
  EXPECT_EQ(r.format, snapshot::Format::kResultLines);
  const auto& b = r.snapshot->bindings;
  ASSERT_EQ(b.size(), 10u);
  EXPECT_FALSE(b[0].typed);
  EXPECT_EQ(b[1].type, Type::kTimeTicks);
  EXPECT_EQ(b[1].number, 10458207u);
  EXPECT_EQ(b[2].bytes, "first line\nsecond line");
  EXPECT_EQ(b[3].type, Type::kInteger);
  EXPECT_EQ(b[4].bytes, std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x41", 18));
  EXPECT_EQ(b[5].type, Type::kCounter64);
  EXPECT_EQ(b[6].bytes, "007");  // would not print back as a number
  EXPECT_EQ(snapshot::printable(b[7]), "");
  EXPECT_TRUE(b[8].typed);
  EXPECT_EQ(b[8].type, Type::kGauge32);
  EXPECT_EQ(b[8].number, 2u);
  EXPECT_EQ(b[9].type, Type::kNoSuchInstance);
  // Every value prints as it was printed.
  for (const Binding& x : b) EXPECT_EQ(snapshot::printable(x).find('\r'), std::string::npos);
}

// Findings of the fuzz target (fuzz/corpus/snapshot), each a file that once
// read but did not survive being written and read again.
TEST(ReadTest, FuzzFindingsReadOrFailPlainly) {
  // Only a header: no object, an error rather than an empty snapshot.
  auto r = snapshot::read_text("SNMP++ snmpWa Timeout=1000mSNMP++ snmpWs", "headers_only.txt");
  ASSERT_FALSE(r.snapshot);
  EXPECT_EQ(r.error.text(), "headers_only.txt: empty: no object in the file");
  // An endOfMibView is the end of a view, not an object.
  r = snapshot::read_text("1.2.2.1.10.0|130|\n", "end_of_view_only.snmprec");
  ASSERT_FALSE(r.snapshot);
  EXPECT_EQ(r.error.text(), "end_of_view_only.snmprec: empty: no object in the file");
  // A syntax line that the printed value cannot be: the value stays as printed.
  r = snapshot::read_text("Oid = 1.3.6.1.2.1.4.2.0  Value =\nSyntax = 64\n", "ipaddress_syntax_on_empty_value.txt");
  ASSERT_TRUE(r.snapshot) << r.error.text();
  EXPECT_FALSE(r.snapshot->bindings[0].typed);
  const auto again = snapshot::read_text(snapshot::to_snmprec(*r.snapshot), "again");
  ASSERT_TRUE(again.snapshot) << again.error.text();
}

TEST(ReadTest, ResultLinesWithNamesNeedAResolver) {
  snapshot::ReadOptions options;
  options.resolve_name = [](std::string_view name) -> std::optional<Oid> {
    if (name == "SNMPv2-MIB::sysName.0") return Oid{1, 3, 6, 1, 2, 1, 1, 5, 0};
    return std::nullopt;
  };
  const auto r = snapshot::read_text("Oid = SNMPv2-MIB::sysName.0  Value = host-1\n", "names.txt", options);
  ASSERT_TRUE(r.snapshot) << r.error.text();
  EXPECT_EQ(r.snapshot->bindings[0].oid, (Oid{1, 3, 6, 1, 2, 1, 1, 5, 0}));
}

TEST(CompareTest, ThreeGroupsAndTheValuesThatAlwaysMove) {
  snapshot::Snapshot a;
  snapshot::Snapshot b;
  auto ticks = [](Oid oid, std::uint64_t v) {
    Binding x = make(std::move(oid), Type::kTimeTicks);
    x.number = v;
    return x;
  };
  a.bindings = {text({1, 3, 6, 1, 2, 1, 1, 1, 0}, "same"), ticks({1, 3, 6, 1, 2, 1, 1, 3, 0}, 100),
                text({1, 3, 6, 1, 2, 1, 1, 4, 0}, "old"), text({1, 3, 6, 1, 2, 1, 1, 9, 1}, "gone"),
                text({1, 3, 6, 1, 4, 1, 1, 0}, "a")};
  b.bindings = {text({1, 3, 6, 1, 2, 1, 1, 1, 0}, "same"), ticks({1, 3, 6, 1, 2, 1, 1, 3, 0}, 200),
                text({1, 3, 6, 1, 2, 1, 1, 4, 0}, "new"), text({1, 3, 6, 1, 2, 1, 1, 9, 2}, "came"),
                text({1, 3, 6, 1, 4, 1, 1, 0}, "b")};
  snapshot::CompareOptions options;
  options.also_moving = {{1, 3, 6, 1, 4, 1}};
  auto d = snapshot::compare(a, b, options);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].kind, snapshot::Difference::Kind::kChanged);
  EXPECT_EQ(d[0].first.bytes, "old");
  EXPECT_EQ(d[0].second.bytes, "new");
  EXPECT_EQ(d[1].kind, snapshot::Difference::Kind::kOnlyFirst);
  EXPECT_EQ(d[2].kind, snapshot::Difference::Kind::kOnlySecond);
  options.include_moving = true;
  d = snapshot::compare(a, b, options);
  ASSERT_EQ(d.size(), 5u);
  EXPECT_TRUE(d[0].moving);  // sysUpTime
  EXPECT_FALSE(d[1].moving);
  EXPECT_TRUE(d[4].moving);  // what the operator added

  // A guessed type compares by its printed form, and takes the MIB's word for moving.
  snapshot::Snapshot printed;
  Binding guessed = make({1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, Type::kInteger);
  guessed.integer = 5;
  guessed.typed = false;
  printed.bindings = {guessed};
  snapshot::Snapshot typed;
  Binding counter = make({1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1}, Type::kCounter32);
  counter.number = 5;
  typed.bindings = {counter};
  EXPECT_TRUE(snapshot::compare(printed, typed).empty());
  guessed.integer = 6;
  printed.bindings = {guessed};
  snapshot::CompareOptions by_mib;
  by_mib.moving_syntax = [](const Oid&) { return true; };
  EXPECT_TRUE(snapshot::compare(printed, printed).empty());
  EXPECT_TRUE(snapshot::compare(printed, typed, by_mib).empty());
}

TEST(RedactTest, ReplacesNamesPlacesPeopleAndAddresses) {
  snapshot::Snapshot s;
  s.bindings = {text({1, 3, 6, 1, 2, 1, 1, 1, 0}, "Linux"),     text({1, 3, 6, 1, 2, 1, 1, 4, 0}, "ops@example.org"),
                text({1, 3, 6, 1, 2, 1, 1, 5, 0}, "core-sw-1"), text({1, 3, 6, 1, 2, 1, 1, 6, 0}, "Room 4"),
                text({1, 3, 6, 1, 2, 1, 4, 34, 1, 5}, std::string("\x0a\x00\x00\x01", 4))};
  Binding ip = make({1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 10, 0, 0, 1}, Type::kIpAddress);
  ip.bytes = std::string("\x0a\x00\x00\x01", 4);
  s.bindings.push_back(ip);
  snapshot::redact(s, [](const Oid& oid) { return oid.size() > 8 && oid[6] == 4 && oid[7] == 34; });
  EXPECT_EQ(s.bindings[0].bytes, "Linux");
  EXPECT_EQ(s.bindings[1].bytes, "redacted");
  EXPECT_EQ(s.bindings[2].bytes, "redacted");
  EXPECT_EQ(s.bindings[3].bytes, "redacted");
  EXPECT_EQ(s.bindings[4].bytes, std::string(4, '\0'));
  EXPECT_EQ(snapshot::printable(s.bindings[5]), "0.0.0.0");
  EXPECT_EQ(s.bindings[5].oid.back(), 1u);  // the OIDs stay
}

}  // namespace
