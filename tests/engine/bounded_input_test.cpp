#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bounded_input.h"
#include "file_test_helpers.h"
#include "pipe_writer.h"
#include "test_dir.h"

using namespace std::chrono_literals;

namespace {

std::vector<std::string> LinesOf(TBoundedInput& input, std::vector<bool>* unended = nullptr) {
  std::vector<std::string> lines;
  std::string_view line;
  bool last = false;
  while (input.NextLine(line, last)) {
    lines.emplace_back(line);
    if (unended) unended->push_back(last);
  }
  return lines;
}

class BoundedInput : public ::testing::Test {
 protected:
  std::string File(const std::string& name, const std::string& bytes) const {
    const auto path = dir.Path() / name;
    WriteBytes(path, bytes);
    return path.string();
  }
  std::string Fifo() const {
    const auto path = dir.Path() / "fifo";
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path.string();
  }
  TTestDir dir;
};

TEST_F(BoundedInput, AFileOrAPipeWithinTheBoundIsReadWhole) {
  const std::string text = "Title\r\n500000\r\n" + std::string(5000, 'x') + "\n";
  TBoundedInput file({.MostBytes = text.size()});
  std::string bytes;
  ASSERT_TRUE(file.Open(File("t.ini", text)));
  ASSERT_TRUE(file.ReadAll(bytes));
  EXPECT_EQ(bytes, text);

  // A pipe opened before its writer comes is waited for, not read as empty.
  const std::string fifo = Fifo();
  TBoundedInput pipe({.MostBytes = text.size(), .Stall = 60s});
  ASSERT_TRUE(pipe.Open(fifo));
  std::this_thread::sleep_for(50ms);
  TPipeWriter writer(fifo, text);
  writer.Close();
  ASSERT_TRUE(pipe.ReadAll(bytes));
  EXPECT_EQ(bytes, text);
}

TEST_F(BoundedInput, WhatIsLargerThanTheBoundIsRefusedWithoutReadingItAll) {
  // A plain file says its size: one of 4 GiB (sparse) is not read at all.
  const std::string large = File("large.ini", "");
  ASSERT_EQ(::truncate(large.c_str(), off_t{4} << 30), 0);
  const struct {
    const char* name;
    std::string path;
  } cases[] = {{"a file of 4 GiB", large}, {"/dev/zero", "/dev/zero"}, {"/dev/urandom", "/dev/urandom"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBoundedInput input({.MostBytes = 1 << 20});
    std::string bytes;
    ASSERT_TRUE(input.Open(c.path));
    EXPECT_FALSE(input.ReadAll(bytes));
    EXPECT_EQ(input.Fault(), TInputFault::TooLarge);
    EXPECT_LE(bytes.size(), (1u << 20) + 65536u);
  }
  // A pipe that never ends.
  const std::string fifo = Fifo();
  TBoundedInput pipe({.MostBytes = 1 << 20, .Stall = 60s});
  ASSERT_TRUE(pipe.Open(fifo));
  TPipeWriter writer(fifo, "", std::string(4096, 'A'));
  std::string bytes;
  EXPECT_FALSE(pipe.ReadAll(bytes));
  EXPECT_EQ(pipe.Fault(), TInputFault::TooLarge);
}

TEST_F(BoundedInput, APipeThatStopsGivingWithoutEndingIsRefusedAfterTheStall) {
  const std::string fifo = Fifo();
  TBoundedInput input({.MostBytes = 1 << 20, .Stall = 300ms});
  ASSERT_TRUE(input.Open(fifo));
  TPipeWriter writer(fifo, "Title\r\n500000\r\n");
  std::string bytes;
  EXPECT_FALSE(input.ReadAll(bytes));
  EXPECT_EQ(input.Fault(), TInputFault::Stalled);
  EXPECT_EQ(bytes, "Title\r\n500000\r\n");
}

TEST_F(BoundedInput, LinesComeOneByOneTheLastOneWithoutItsLineEndToo) {
  TBoundedInput input({.MostLineBytes = 100000});
  const std::string longLine(100000, 'L');
  ASSERT_TRUE(input.Open(File("r.log", "one\r\n\ntwo\n" + longLine + "\nlast")));
  std::vector<bool> unended;
  EXPECT_EQ(LinesOf(input, &unended), (std::vector<std::string>{"one\r", "", "two", longLine, "last"}));
  EXPECT_EQ(unended, (std::vector<bool>{false, false, false, false, true}));
  EXPECT_EQ(input.Fault(), TInputFault::None);

  TBoundedInput ended({.MostLineBytes = 10});
  ASSERT_TRUE(ended.Open(File("e.log", "a\nb\n")));
  EXPECT_EQ(LinesOf(ended), (std::vector<std::string>{"a", "b"}));
}

TEST_F(BoundedInput, ALineLongerThanTheBoundEndsTheReadingThere) {
  TBoundedInput input({.MostLineBytes = 1000});
  ASSERT_TRUE(input.Open(File("r.log", "ok\n" + std::string(1000, 'x') + "\n" + std::string(1001, 'y') + "\nnever")));
  EXPECT_EQ(LinesOf(input).size(), 2u);
  EXPECT_EQ(input.Fault(), TInputFault::LineTooLong);

  // Endless input without a line end: refused at the bound, whatever the source.
  const std::string fifo = Fifo();
  for (const std::string& path : {std::string("/dev/zero"), fifo}) {
    SCOPED_TRACE(path);
    TBoundedInput endless({.MostLineBytes = 1 << 16});
    ASSERT_TRUE(endless.Open(path));
    std::unique_ptr<TPipeWriter> writer;
    if (path == fifo) writer = std::make_unique<TPipeWriter>(fifo, "", std::string(4096, 'A'));
    EXPECT_TRUE(LinesOf(endless).empty());
    EXPECT_EQ(endless.Fault(), TInputFault::LineTooLong);
  }
}

TEST(BoundedInputText, SizesAreNamedInTheirUnits) {
  EXPECT_EQ(SizeText(1 << 20), "1 MiB");
  EXPECT_EQ(SizeText(std::size_t{64} << 20), "64 MiB");
  EXPECT_EQ(SizeText(65536), "64 KiB");
  EXPECT_EQ(SizeText(1000), "1000 bytes");
  EXPECT_EQ(SizeText(1), "1 byte");
}

TEST_F(BoundedInput, AMissingFileIsASystemFault) {
  TBoundedInput input({.MostBytes = 10});
  EXPECT_FALSE(input.Open((dir.Path() / "none").string()));
  EXPECT_EQ(input.Fault(), TInputFault::System);
  EXPECT_EQ(input.Errno(), ENOENT);
}

}  // namespace
