// The control input of a steered run: lines from a named pipe that writers
// open and close in turn, from a file, in pieces, never waiting for any.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "control_input.h"
#include "control_line.h"
#include "file_test_helpers.h"
#include "test_dir.h"

namespace {

namespace fs = std::filesystem;
using TLines = std::vector<std::string>;

// Takes until count lines have come or the input has ended.
TLines TakeLines(TControlInput& input, std::size_t count) {
  TLines lines;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (lines.size() < count && !input.Ended() && std::chrono::steady_clock::now() < end) {
    const TControlRead read = input.Take();
    EXPECT_EQ(read.Error, "");
    lines.insert(lines.end(), read.Lines.begin(), read.Lines.end());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return lines;
}

class ControlInput : public ::testing::Test {
 protected:
  fs::path Fifo() {
    const fs::path fifo = dir.Path() / "control";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    return fifo;
  }
  std::unique_ptr<TControlInput> Open(const fs::path& path) {
    std::string error;
    std::unique_ptr<TControlInput> input = TControlInput::Open(path.string(), error);
    EXPECT_TRUE(input) << error;
    return input;
  }
  // One writer as `echo ... > fifo` is: opens, writes, goes away.
  static void WriteOnce(const fs::path& fifo, const std::string& text) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // the reader is there: no wait
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  }

  TTestDir dir;
};

TEST_F(ControlInput, ANamedPipeTakesWriterAfterWriterAndWaitsForNone) {
  const fs::path fifo = Fifo();
  const std::unique_ptr<TControlInput> input = Open(fifo);
  ASSERT_TRUE(input);
  EXPECT_TRUE(input->Take().Lines.empty()) << "no writer yet";
  WriteOnce(fifo, "data 0 11\n");
  EXPECT_EQ(TakeLines(*input, 1), TLines{"data 0 11"});
  // The writer has gone: nothing to read, at once, and no end either.
  EXPECT_TRUE(input->Take().Lines.empty());
  EXPECT_FALSE(input->Ended());
  WriteOnce(fifo, "data 0 22\r\nperiod 0 5\n");
  WriteOnce(fifo, "stop");  // printf stop > fifo: the writer's end ends its line
  EXPECT_EQ(TakeLines(*input, 3), (TLines{"data 0 22\r", "period 0 5", "stop"}));
  EXPECT_FALSE(input->Ended());
}

TEST_F(ControlInput, ALineThatComesInPiecesIsOneLine) {
  const fs::path fifo = Fifo();
  const std::unique_ptr<TControlInput> input = Open(fifo);
  ASSERT_TRUE(input);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::vector<std::pair<std::string, TLines>> pieces = {
      {"da", {}}, {"ta 0 11\nsto", {"data 0 11"}}, {"p\n", {"stop"}}};
  for (const auto& [piece, lines] : pieces) {
    ASSERT_EQ(::write(writer, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    // Each piece is in the pipe before Take looks: Take reads all there is.
    EXPECT_EQ(input->Take().Lines, lines) << piece;
  }
  ::close(writer);
}

TEST_F(ControlInput, AFileIsReadToItsEndOnceAndAnEndlessLineIsKeptOnlyInPart) {
  const fs::path file = dir.Path() / "commands";
  WriteBytes(file, "data 0 11\n\n" + std::string(100000, 'x') + "\n# last\nstop");
  const std::unique_ptr<TControlInput> input = Open(file);
  ASSERT_TRUE(input);
  const TLines lines = TakeLines(*input, 99);
  EXPECT_TRUE(input->Ended());
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "data 0 11");
  EXPECT_EQ(lines[1], "");
  EXPECT_GT(lines[2].size(), kMaxControlLine);
  EXPECT_LT(lines[2].size(), 1000u);
  EXPECT_EQ((TLines{lines[3], lines[4]}), (TLines{"# last", "stop"}));
  TControlCommand command;
  EXPECT_NE(ReadControlLine(lines[2], command), "") << "a line cut short must not read";
}

TEST_F(ControlInput, ALineThatNeverEndsIsHandedOnOnceItIsTooLong) {
  const std::unique_ptr<TControlInput> input = Open("/dev/zero");
  ASSERT_TRUE(input);
  TLines lines = TakeLines(*input, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_GT(lines[0].size(), kMaxControlLine);
  EXPECT_LT(lines[0].size(), 1000u);
  TControlCommand command;
  EXPECT_EQ(ReadControlLine(lines[0], command), "the line is longer than 256 characters");
  // The rest of it is passed over: no line more, however much comes.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(input->Take().Lines.empty());
}

TEST_F(ControlInput, WhatCannotBeReadIsRefusedAtTheStart) {
  const std::string missing = (dir.Path() / "none").string();
  const std::string folder = dir.Path().string();
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {missing, "the control file " + missing + " cannot be opened: No such file or directory"},
      {folder, "the control file " + folder + " is a folder"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(TControlInput::Open(c.path, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
