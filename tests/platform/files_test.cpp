// Files written and read as the whole program writes and reads them: what is
// not a regular file is never replaced, links write the file they name, no
// FIFO or device hangs a read, and the reasons say what happened.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = "/tmp/browser-files-XXXXXX";
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }
  static std::string content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static mode_t type_of(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & S_IFMT;
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  std::string dir_;
};

TEST_F(FilesTest, AFileIsReplacedWholeAndKeepsItsPermissions) {
  std::string error;
  ASSERT_TRUE(platform::write_file(at("new.txt"), "first\n", error)) << error;
  EXPECT_EQ(content(at("new.txt")), "first\n");
  ASSERT_EQ(::chmod(at("new.txt").c_str(), 0600), 0);
  ASSERT_TRUE(platform::write_file(at("new.txt"), "second\n", error)) << error;
  EXPECT_EQ(content(at("new.txt")), "second\n");
  struct stat st {};
  ASSERT_EQ(::stat(at("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(entries(), 1u);  // no temporary file left beside it

  // A folder that does not exist: the reason, and nothing made.
  EXPECT_FALSE(platform::write_file(at("missing/x.txt"), "x", error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_EQ(entries(), 1u);
}

// Written a piece at a time: the pieces in order; stopped between two pieces,
// the file that was there stays as it was and no temporary file is left.
TEST_F(FilesTest, PiecesAreWrittenInOrderAndAStopLeavesTheFileAsItWas) {
  std::string error;
  int made = 0;
  const auto three = [&made](std::string& piece) {
    if (made == 3) return false;
    piece = "piece " + std::to_string(++made) + "\n";
    return true;
  };
  ASSERT_TRUE(platform::write_file_in_pieces(at("p.txt"), three, {}, error)) << error;
  EXPECT_EQ(content(at("p.txt")), "piece 1\npiece 2\npiece 3\n");

  made = 0;
  EXPECT_FALSE(platform::write_file_in_pieces(at("p.txt"), three, [&made] { return made == 2; }, error));
  EXPECT_EQ(error, "stopped");
  EXPECT_EQ(content(at("p.txt")), "piece 1\npiece 2\npiece 3\n");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FilesTest, ALinkWritesTheFileItNamesAndStaysALink) {
  std::string error;
  ASSERT_TRUE(platform::write_file(at("target.txt"), "old", error)) << error;
  fs::create_directory(at("sub"));
  // A relative link, a link to that link from another folder, and a link to
  // a file that does not exist yet.
  fs::create_symlink("target.txt", at("link"));
  fs::create_symlink("../link", at("sub/link2"));
  fs::create_symlink("later.txt", at("dangling"));
  for (const char* link : {"link", "sub/link2"}) {
    ASSERT_TRUE(platform::write_file(at(link), std::string("through ") + link, error)) << link << ": " << error;
    EXPECT_EQ(type_of(at(link)), S_IFLNK) << link;
    EXPECT_EQ(content(at("target.txt")), std::string("through ") + link);
  }
  ASSERT_TRUE(platform::write_file(at("dangling"), "made", error)) << error;
  EXPECT_EQ(type_of(at("dangling")), S_IFLNK);
  EXPECT_EQ(content(at("later.txt")), "made");

  fs::create_symlink("loop-b", at("loop-a"));
  fs::create_symlink("loop-a", at("loop-b"));
  EXPECT_FALSE(platform::write_file(at("loop-a"), "x", error));
  EXPECT_EQ(error, "Too many levels of symbolic links");
  EXPECT_EQ(type_of(at("loop-a")), S_IFLNK);
}

// Devices, FIFOs, folders and sockets, directly and through a link: written
// in place or refused, never replaced by a file.
TEST_F(FilesTest, WhatIsNotAFileIsWrittenInPlaceOrRefusedNeverReplaced) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_directory(at("folder"));
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", at("socket").c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  fs::create_symlink("/dev/full", at("full-link"));
  fs::create_symlink("/dev/null", at("null-link"));
  fs::create_symlink("fifo", at("fifo-link"));

  struct Case {
    std::string path;
    mode_t type;       // what it is, and stays
    bool ok;
    const char* error;  // the reason when refused
  };
  const Case cases[] = {
      {"/dev/full", S_IFCHR, false, "No space left on device"},
      {at("full-link"), S_IFLNK, false, "No space left on device"},
      {"/dev/null", S_IFCHR, true, ""},
      {at("null-link"), S_IFLNK, true, ""},
      {at("fifo"), S_IFIFO, false, "a FIFO that no program reads"},
      {at("fifo-link"), S_IFLNK, false, "a FIFO that no program reads"},
      {at("folder"), S_IFDIR, false, "a folder, not a file: nothing was written"},
      {at("socket"), S_IFSOCK, false, "a socket, not a file: nothing was written"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::write_file(c.path, "snapshot\n", error), c.ok) << c.path;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.path;
    if (!c.ok) {
      EXPECT_EQ(error, c.error) << c.path;
    }
    EXPECT_EQ(type_of(c.path), c.type) << c.path;
  }
  EXPECT_EQ(type_of(at("fifo")), S_IFIFO);
  ::close(sock);
}

TEST_F(FilesTest, AFifoIsWrittenWhileItsReaderReadsAndGivenUpWhenItStops) {
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  const std::string text(300000, 'x');  // more than a pipe holds
  std::string got;
  std::atomic<bool> open{false};
  std::thread reader([&] {
    // Opened before the write begins, read until all has come (a FIFO reads
    // as ended while no writer has it open, so the end is the length).
    const int fd = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    open = true;
    char buf[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < text.size() && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd, POLLIN, 0};
      (void)::poll(&p, 1, 50);
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
  });
  while (!open) std::this_thread::yield();
  std::string error;
  EXPECT_TRUE(platform::write_file(at("fifo"), text, error)) << error;
  reader.join();
  EXPECT_EQ(got.size(), text.size());

  // A reader that takes nothing: the write gives up after the stall.
  const int idle = ::open(at("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(idle, 0);
  platform::WriteOptions quick;
  quick.stall = std::chrono::milliseconds(200);
  EXPECT_FALSE(platform::write_file(at("fifo"), text, error, quick));
  EXPECT_EQ(error, "it took nothing for 200 ms");
  ::close(idle);
  EXPECT_EQ(type_of(at("fifo")), S_IFIFO);
}

TEST_F(FilesTest, OnlyARegularFileIsReadAndNothingBlocks) {
  std::string error, text;
  ASSERT_TRUE(platform::write_file(at("f.txt"), "abc", error));
  ASSERT_TRUE(platform::read_file(at("f.txt"), 3, text, error)) << error;
  EXPECT_EQ(text, "abc");
  bool too_large = false;
  EXPECT_FALSE(platform::read_file(at("f.txt"), 2, text, error, &too_large));
  EXPECT_TRUE(too_large);
  EXPECT_TRUE(text.empty());

  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_symlink("fifo", at("fifo-link"));
  const struct {
    std::string path;
    const char* error;
  } refused[] = {
      {at("fifo"), "a FIFO, not a file"},
      {at("fifo-link"), "a FIFO, not a file"},
      {"/dev/zero", "a character device, not a file"},
      {dir_, "a folder, not a file"},
      {at("none"), "No such file or directory"},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(platform::read_file(r.path, 1000, text, error, &too_large)) << r.path;
    EXPECT_EQ(error, r.error) << r.path;
    EXPECT_FALSE(too_large);
  }
}

}  // namespace
