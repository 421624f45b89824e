#pragma once
// A writer of a named pipe in a thread of its own, as a producer that the
// program reads from: it opens the pipe once a reader has, writes `start`,
// then `again` over and over while `again` is not empty, and keeps the pipe
// open until Close() (the reader then sees its end) or its own end.  It
// writes without blocking, so that a reader that stopped reading, or went
// away, never holds it up, nor ends the test with SIGPIPE.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

class TPipeWriter {
 public:
  TPipeWriter(const std::filesystem::path& fifo, std::string start, std::string again = "")
      : thread_([this, fifo, start = std::move(start), again = std::move(again)] {
          sigset_t pipe;
          sigemptyset(&pipe);
          sigaddset(&pipe, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
          int fd = -1;
          while (!stop_ && (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) Pause();
          if (fd < 0) return;
          Write(fd, start);
          while (!stop_ && !close_ && !again.empty()) Write(fd, again);
          while (!stop_ && !close_) Pause();
          ::close(fd);
        }) {}
  ~TPipeWriter() {
    stop_ = true;
    thread_.join();
  }
  TPipeWriter(const TPipeWriter&) = delete;
  TPipeWriter& operator=(const TPipeWriter&) = delete;

  void Close() { close_ = true; }

 private:
  static void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
  void Write(int fd, const std::string& text) {
    for (std::size_t at = 0; at < text.size() && !stop_;) {
      const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
      if (n > 0) at += static_cast<std::size_t>(n);
      else if (errno == EAGAIN) Pause();
      else return;  // the reader has gone
    }
  }

  std::atomic<bool> stop_{false}, close_{false};
  std::thread thread_;
};
