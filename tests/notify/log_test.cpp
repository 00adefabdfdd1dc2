// The last notifications kept: sequence numbers, the bound, readers that
// fell behind, and waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "notify/log.h"

namespace {

using namespace std::chrono_literals;

// The tests drive one notify::Log by hand. Entries made here carry a request id that ids() reads
// back, so a kept list can be compared as plain numbers. Sequence numbers start at 1, and a reader
// passes the last one it has seen to get what came after. Waiting is tested with a second thread
// that acts after a short sleep.
notify::Entry entry(std::int32_t request_id, std::size_t value_bytes = 0) {
  notify::Entry e;
  e.notification.request_id = request_id;
  if (value_bytes > 0) {
    snmp::Vb vb(snmp::Oid("1.3.6.1.2.1.1.1.0"));
    vb.set_octets(snmp::sNMP_SYNTAX::OCTETS, std::vector<std::uint8_t>(value_bytes, 'x'));
    e.notification.vbs.push_back(vb);
  }
  return e;
}

std::vector<std::int32_t> ids(const std::vector<notify::EntryPtr>& entries) {
  std::vector<std::int32_t> out;
  for (const auto& e : entries) out.push_back(e->notification.request_id);
  return out;
}

TEST(Log, KeepsTheLastNAndTellsAReaderWhatItMissed) {
  notify::Log log(3);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(log.add(entry(i)), static_cast<std::uint64_t>(i));
  EXPECT_EQ(log.size(), 3u);
  std::uint64_t missed = 0;
  // Entries 1 and 2 fell out of the bound of 3, so a reader at 0 gets 3 to 5 and is told that it
  // missed two.
  EXPECT_EQ(ids(log.since(0, 10, &missed)), (std::vector<std::int32_t>{3, 4, 5}));
  EXPECT_EQ(missed, 2u);
  EXPECT_EQ(ids(log.since(3, 10, &missed)), (std::vector<std::int32_t>{4, 5}));
  EXPECT_EQ(missed, 0u);
  EXPECT_EQ(ids(log.since(2, 1, &missed)), (std::vector<std::int32_t>{3}));
  EXPECT_TRUE(log.since(5, 10).empty());
  log.set_keep(1);
  EXPECT_EQ(ids(log.since(0, 10)), (std::vector<std::int32_t>{5}));
  log.clear();
  EXPECT_EQ(log.size(), 0u);
  EXPECT_EQ(log.bytes(), 0u);
  EXPECT_EQ(log.add(entry(6)), 6u);  // the numbers go on
}

TEST(Log, ByteBudgetBoundsBigNotifications) {
  notify::Log log(1000, 100000);
  for (int i = 0; i < 100; ++i) log.add(entry(i, 10000));
  EXPECT_LE(log.bytes(), 100000u);
  // Ten values of 10,000 bytes alone use up the budget, and an entry costs more than its value, so
  // fewer than ten fit.
  EXPECT_GE(log.size(), 5u);
  EXPECT_LT(log.size(), 10u);
  // An entry bigger than the whole budget is dropped at once, never kept.
  log.add(entry(1000, 200000));
  EXPECT_LE(log.bytes(), 100000u);
}

// What an entry takes is what the heap gives for it: a binding of a 2-arc OID
// and a small value costs far more than its 8 bytes of arcs.
TEST(Log, FootprintCountsWhatTheHeapGives) {
  EXPECT_EQ(notify::heap_bytes(0), 0u);
  EXPECT_EQ(notify::heap_bytes(1), 32u);
  EXPECT_EQ(notify::heap_bytes(8), 32u);
  EXPECT_EQ(notify::heap_bytes(24), 32u);
  EXPECT_EQ(notify::heap_bytes(25), 48u);
  EXPECT_EQ(notify::heap_bytes(1000), 1008u);
  notify::Entry e;
  const std::size_t empty = notify::footprint(e);
  for (int i = 0; i < 1000; ++i) {
    snmp::Vb vb(snmp::Oid("1.3"));
    vb.set_int32(i);
    e.notification.vbs.push_back(vb);
  }
  e.notification.vbs.shrink_to_fit();
  // Each binding: its slot in the array and its OID's own chunk of 32 bytes.
  EXPECT_GE(notify::footprint(e) - empty, 1000 * (sizeof(snmp::Vb) + 32));
}

// The window charges what it keeps of an entry to the log: one budget for
// both, the oldest going first, counted apart from those `keep` let go.
TEST(Log, ChargesShareTheBudgetAndTheDroppedAreCounted) {
  notify::Log log(100, 10000);
  const std::uint64_t first = log.add(entry(1));
  const std::size_t one = log.bytes();
  log.charge(first, 4000);
  EXPECT_EQ(log.bytes(), one + 4000);
  log.charge(first + 7, 100);  // not there: nothing
  EXPECT_EQ(log.bytes(), one + 4000);
  for (int i = 2; i <= 3; ++i) log.charge(log.add(entry(i)), 4000);
  EXPECT_LE(log.bytes(), 10000u);
  EXPECT_EQ(log.first_seq(), 2u);
  EXPECT_EQ(log.dropped_for_budget(), 1u);
  notify::Log small(2);
  for (int i = 0; i < 5; ++i) small.add(entry(i));
  EXPECT_EQ(small.dropped_for_budget(), 0u);  // gone for `keep`, not for bytes
  log.clear();
  EXPECT_EQ(log.dropped_for_budget(), 0u);
  EXPECT_EQ(log.first_seq(), log.last_seq() + 1);
}

// A held reader (--listen): what it has read is let go at once, and what is
// unread never takes more than the budget, so memory stays flat however many
// come.
TEST(Log, AHeldLogLetsGoOfWhatWasReadAndWaitsOnBytes) {
  notify::Log log(1000, 100000);
  log.hold_unread(true);
  std::uint64_t last = 0;
  for (int i = 0; i < 50; ++i) {
    last = log.add(entry(i, 10000));
    EXPECT_EQ(log.size(), 1u);  // the one before it, read, is gone
    log.mark_read(last);
  }
  log.let_go_read();
  EXPECT_EQ(log.size(), 0u);
  EXPECT_EQ(log.bytes(), 0u);
  for (int i = 0; i < 5; ++i) log.add(entry(i, 10000));
  std::atomic<bool> added{false};
  std::thread adder([&] {
    log.add(entry(99, 60000));  // over the budget with the five unread
    added = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(added);
  log.mark_read(log.last_seq());
  adder.join();
  EXPECT_EQ(log.size(), 1u);
  EXPECT_LE(log.bytes(), 100000u);
}

TEST(Log, WaitEndsOnAnEntryOrAWake) {
  notify::Log log;
  std::thread adder([&log] {
    std::this_thread::sleep_for(20ms);
    log.add(entry(1));
  });
  EXPECT_TRUE(log.wait_after(0, 10s));
  adder.join();
  std::thread waker([&log] {
    std::this_thread::sleep_for(20ms);
    log.wake();
  });
  const auto start = std::chrono::steady_clock::now();
  // A reader at 1 has already seen entry 1, so the wake is what ends this wait early, and the
  // result is false.
  EXPECT_FALSE(log.wait_after(1, 10s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  waker.join();
}

}  // namespace

namespace {

TEST(Log, AHeldReaderIsNeverOvertaken) {
  notify::Log log(2);
  log.hold_unread(true);
  log.add(entry(1));
  log.add(entry(2));
  std::atomic<bool> added{false};
  std::thread adder([&] {
    log.add(entry(3));  // waits: two are unread
    added = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(added);
  EXPECT_EQ(ids(log.since(0, 10)), (std::vector<std::int32_t>{1, 2}));
  // Reading entry 1 frees one of the two places and lets the blocked add finish; without it the
  // join below would hang.
  log.mark_read(1);
  adder.join();
  EXPECT_EQ(ids(log.since(1, 10)), (std::vector<std::int32_t>{2, 3}));
  // Let go, the log keeps the last two again and never waits.
  log.hold_unread(false);
  for (int i = 4; i <= 9; ++i) log.add(entry(i));
  EXPECT_EQ(ids(log.since(0, 10)), (std::vector<std::int32_t>{8, 9}));
}

}  // namespace
