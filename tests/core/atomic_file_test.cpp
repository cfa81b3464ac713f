// The atomic file writer on real files: the final name holds the old file or
// the complete new one, never a part; failures name the file and the reason.
#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/error.h"
#include "tests/core/temp_folder_test.h"

namespace {

namespace fs = std::filesystem;

using AtomicFileTest = TempFolderTest;

// Each case writes "new " through the stream and "text" through Write, so both ways into
// AtomicFile must end up in one file, and then inspects the folder after the writer is destroyed.
TEST_F(AtomicFileTest, CommitReplacesDiscardKeepsTheOldFile) {
  struct Case {
    const char* name;
    bool existed;
    bool commit;
    std::string expected;  // "" means no file
  };
  const Case cases[] = {
      {"new file committed", false, true, "new text"},
      {"new file abandoned", false, false, ""},
      {"old file replaced", true, true, "new text"},
      {"old file kept when abandoned", true, false, "old text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path("out.txt");
    // Removes the previous case's file, so each case starts from the state it declares.
    fs::remove(file);
    if (c.existed) Put(file, "old text");
    {
      // The writer lives only in this block; leaving the block without Commit is the abandon case.
      core::AtomicFile out(file);
      out.Stream() << "new ";
      out.Write("text", 4);
      if (c.existed) {
        EXPECT_EQ("old text", Read(file)) << "untouched until commit";
      }
      if (c.commit) out.Commit();
    }
    // Names() lists the whole folder, so an exact match also proves that no temporary file remains
    // beside the result.
    EXPECT_EQ(c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{"out.txt"},
              Names())
        << "no temporary file left";
    if (!c.expected.empty()) {
      EXPECT_EQ(c.expected, Read(file));
    }
  }
}

// Replacing a file keeps its permission bits (0640 here), and writing through a symbolic link
// replaces the link's target while the link itself stays a link.
TEST_F(AtomicFileTest, ReplacedFileKeepsItsModeAndLinksStay) {
  const std::string file = Path("mode.txt");
  Put(file, "x");
  ::chmod(file.c_str(), 0640);
  core::WriteFileAtomically(file, [](std::ostream& out) { out << "y"; });
  struct stat st {};
  ASSERT_EQ(0, ::stat(file.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777);

  // The relative target "mode.txt" resolves inside the same folder as the link.
  fs::create_symlink("mode.txt", Path("link.txt"));
  core::WriteFileAtomically(Path("link.txt"), [](std::ostream& out) { out << "through the link"; });
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_EQ("through the link", Read(file));
}

// Each failure must raise core::Error whose text is "Cannot create file" or "Cannot write file",
// then the quoted name, then the system's own reason.
TEST_F(AtomicFileTest, FailuresNameTheFileAndTheSystemsReason) {
  struct Case {
    const char* name;
    std::string file;
    std::string message;
  };
  const std::string big(200000, 'x');  // more than one buffer
  // /dev/full opens normally but fails every write with ENOSPC, which gives the write-failure
  // case; the other two fail at creation.
  const Case cases[] = {
      {"folder missing", Path("no/such/out.txt"),
       "Cannot create file \"" + Path("no/such/out.txt") + "\". No such file or directory"},
      {"a folder", dir_.string(), "Cannot create file \"" + dir_.string() + "\". Is a directory"},
      {"disk full", "/dev/full", "Cannot write file \"/dev/full\". No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      core::WriteFileAtomically(c.file, [&](std::ostream& out) { out << big; });
      ADD_FAILURE() << "no error";
    } catch (const core::Error& e) {
      EXPECT_EQ(c.message, e.what());
    }
    // Even after a failure, the test folder must contain nothing, so no temporary file is left
    // behind.
    EXPECT_TRUE(Names().empty()) << "nothing left in the folder";
  }
}

// A termination signal while the file is written removes the temporary file.
TEST_F(AtomicFileTest, TerminationLeavesNoFile) {
  const std::string file = Path("killed.pdf");
  // The write runs in a forked child so that SIGTERM ends only the child, not the test process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    core::AtomicFile out(file);
    out.Write("%PDF-1.4 partial", 16);
    // Flushing pushes the partial bytes into the temporary file before the signal, so there is a
    // real file to clean up.
    out.Stream().flush();
    ::raise(SIGTERM);
    ::_exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  // The child must end by SIGTERM itself rather than by exiting, so termination still takes effect
  // after the cleanup.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(SIGTERM, WTERMSIG(status));
  EXPECT_TRUE(Names().empty());
}

// MessageOf turns std::bad_alloc and std::length_error into "Out of memory" and passes a
// core::Error's own text through unchanged.
TEST(ErrorMessageTest, ExhaustedMemoryIsSaidInTheSystemsWords) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string message;
  };
  const Case cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, "Out of memory"},
      {"length_error", [] { std::string().reserve(std::string().max_size() + 1); },
       "Out of memory"},
      {"own error", [] { throw core::Error("Invalid file format"); }, "Invalid file format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.raise();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_EQ(c.message, core::MessageOf(e));
    }
  }
}

}  // namespace
