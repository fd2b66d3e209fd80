#include "solver/progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "support.h"

namespace vontra {
namespace {

// Standard output goes to a file until the end of the scope.
struct StdoutToFile {
  std::string path;
  int saved;
  explicit StdoutToFile(const std::string& p) : path(p) {
    std::fflush(stdout);
    saved = dup(1);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);
  }
  ~StdoutToFile() {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
  std::string text() const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// Without a flusher a request writes at once; with one, the piece still
// reaches the file with no other flush, and its end leaves nothing behind.
TEST(Progress, PiecesReachTheOutputWithAndWithoutTheFlusher) {
  StdoutToFile out(vontra_test::temp_path("out.txt"));
  std::printf("a");
  flush_progress();
  EXPECT_EQ(out.text(), "a");
  {
    Flusher flusher;
    std::printf("b");
    flush_progress();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (out.text() != "ab" && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(out.text(), "ab") << "the flusher wrote the pending piece";
    std::printf("c");
  }
  EXPECT_EQ(out.text(), "abc");
  std::printf("d");
  flush_progress();
  EXPECT_EQ(out.text(), "abcd") << "requests flush at once again";
}

}  // namespace
}  // namespace vontra
