// The stand-in fuzz driver saves the input that brought its target down.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes; a file that cannot be opened yields an empty string, so missing
// output fails an expectation instead of throwing.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(FuzzDriver, StackOverflowStillSavesTheInput) {
  const fs::path dir = fs::path(::testing::TempDir()) / "fuzz_driver_overflow";
  // Clears any earlier run so that a stale failing-input file cannot pass the check.
  fs::remove_all(dir);
  fs::create_directories(dir / "corpus");
  std::ofstream(dir / "corpus" / "a", std::ios::binary) << "fine";
  std::ofstream(dir / "corpus" / "b", std::ios::binary) << "deep down";
  const fs::path target = OVERFLOW_FUZZ_PATH;
  // The shell changes into dir so the saved input and the out and err files land there, and exec
  // makes the target replace the shell, so the status carries the target's own signal.
  const std::string cmd = "cd '" + dir.string() + "' && exec '" + target.string() +
                          "' corpus 0 >out.txt 2>err.txt";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << ": " << ReadAll(dir / "err.txt");
  const int sig = WTERMSIG(status);
  // Sanitizer builds report the overflow themselves and then abort.
  EXPECT_TRUE(sig == SIGSEGV || sig == SIGABRT) << sig;
  EXPECT_EQ(ReadAll(dir / (target.filename().string() + "-failing-input")), "deep down");
  EXPECT_NE(ReadAll(dir / "err.txt").find("saved to"), std::string::npos);
}

}  // namespace
