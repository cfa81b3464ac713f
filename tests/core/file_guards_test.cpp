// Guards on real files: outputs that name an input (by link, hard link or
// content) are refused, inputs are read only from bounded regular files, and
// command-line values and dates are checked as a clerk types them.
#include "core/file_guards.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "core/command_line.h"
#include "core/error.h"
#include "core/program_guard.h"
#include "core/xml_document.h"
#include "tests/core/temp_folder_test.h"

namespace {

namespace fs = std::filesystem;

using FileGuardsTest = TempFolderTest;

// Begins with the 16-byte SQLite header "SQLite format 3\0", followed by padding, so the file
// looks like a database by its content.
const std::string kSqlite = std::string("SQLite format 3") + '\0' + std::string(100, '\1');
// An XML declaration followed by a TqdrReport top element, the content a template is recognised
// by.
const char kTemplate[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TqdrReport Version=\"3\">";

// OutputRefusal returns "" when the output may be written; otherwise it returns a message that
// names the output, says why, and says nothing was written. The OutputKinds argument chooses which
// content checks apply.
TEST_F(FileGuardsTest, OutputsThatAreInputsDatabasesOrTemplatesAreRefused) {
  Put(Path("data.db"), kSqlite);
  Put(Path("settings.ini"), "[A]\nx=1\n");
  Put(Path("T.qr3"), kTemplate);
  // A UTF-8 byte order mark and leading spaces before the top element must not hide a template.
  Put(Path("other.qr3"), std::string("\xEF\xBB\xBF  ") + "<TqdrReport>");
  Put(Path("plain.pdf"), "%PDF-1.4");
  Put(Path("report.html"), "<TqdrReportPage>");  // not the template's top element
  fs::create_symlink(Path("settings.ini"), Path("link.ini"));
  fs::create_hard_link(Path("settings.ini"), Path("hard.ini"));
  fs::create_directory(Path("folder"));
  // An input with an empty path and one whose file is missing must match no output; only
  // settings.ini exists on disk.
  const std::vector<core::RunInput> inputs = {{Path("settings.ini"), "the settings file"},
                                              {"", "an input not given"},
                                              {Path("missing.db"), "the database"}};
  struct Case {
    const char* name;
    std::string output;
    core::OutputKinds refused;
    std::string message;  // empty: may be written
  };
  const Case cases[] = {
      {"the input itself", Path("settings.ini"), core::OutputKinds::kAll,
       "is the settings file \"" + Path("settings.ini") + "\""},
      {"a link to the input", Path("link.ini"), core::OutputKinds::kAll, "is the settings file"},
      {"a hard link to the input", Path("hard.ini"), core::OutputKinds::kAll,
       "is the settings file"},
      {"through a relative path", (dir_ / "folder/../settings.ini").string(),
       core::OutputKinds::kAll, "is the settings file"},
      {"an SQLite database", Path("data.db"), core::OutputKinds::kAll, "is an existing database"},
      {"a template", Path("T.qr3"), core::OutputKinds::kAll, "is an existing report template"},
      {"a template with a byte order mark", Path("other.qr3"), core::OutputKinds::kAll,
       "is an existing report template"},
      {"a template where templates may be replaced", Path("T.qr3"),
       core::OutputKinds::kDatabase, ""},
      {"a database where templates only are refused", Path("data.db"),
       core::OutputKinds::kTemplate, ""},
      {"another kind of file", Path("plain.pdf"), core::OutputKinds::kAll, ""},
      {"a similar top element", Path("report.html"), core::OutputKinds::kAll, ""},
      {"a new file", Path("new.pdf"), core::OutputKinds::kAll, ""},
      {"a folder", Path("folder"), core::OutputKinds::kAll, ""},
      {"a device", "/dev/null", core::OutputKinds::kAll, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A symbolic link, a hard link and a path through ".." all lead to settings.ini, so the input
    // is matched by the file itself and not by its spelling.
    const std::string refusal = core::OutputRefusal(c.output, inputs, c.refused);
    if (c.message.empty()) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(c.message), std::string::npos) << refusal;
      // The output must appear quoted exactly as it was given, not as a resolved path.
      EXPECT_NE(refusal.find("\"" + c.output + "\""), std::string::npos) << "names the output";
      EXPECT_NE(refusal.find("nothing written"), std::string::npos) << refusal;
    }
  }
}

// The size limit is 1999 bytes, so big.ini with 2000 bytes is one over; a pipe, a device and a
// folder are refused before anything is read.
TEST_F(FileGuardsTest, InputsAreBoundedRegularFiles) {
  Put(Path("small.ini"), "[A]\nx=1\n");
  Put(Path("big.ini"), std::string(2000, 'x'));
  ASSERT_EQ(0, ::mkfifo(Path("pipe").c_str(), 0600));
  fs::create_directory(Path("folder"));
  struct Case {
    const char* name;
    std::string file;
    std::string message;  // empty: read
  };
  const Case cases[] = {
      {"regular file", Path("small.ini"), ""},
      {"one byte over the limit", Path("big.ini"), "Settings file \"" + Path("big.ini") +
                                                       "\" is larger than"},
      {"pipe (would wait for a writer)", Path("pipe"), "is not a regular file"},
      {"endless device", "/dev/zero", "Settings file \"/dev/zero\" is not a regular file"},
      {"folder", Path("folder"), "is not a regular file"},
      {"missing", Path("none.ini"), "Cannot open file \"" + Path("none.ini") + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each file goes through both the check-only call and the reading call, which must accept and
    // refuse the same files.
    for (bool read : {false, true}) {
      try {
        if (read) {
          // small.ini is the only case that is accepted, so its content is the only one this line
          // expects.
          EXPECT_EQ(core::ReadInputFile(c.file, 1999, "Settings file"), "[A]\nx=1\n");
        } else {
          core::CheckInputFile(c.file, 1999, "Settings file");
        }
        EXPECT_EQ(c.message, "") << "accepted";
      } catch (const core::Error& e) {
        EXPECT_NE(c.message, "") << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      }
    }
  }
}

// TakeOptionValue starts at the option's index i. On success it stores the next argument and moves
// i to it; on failure it returns the problem text.
TEST(CommandLine, OptionValuesAreNotOptions) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool anyText;
    std::string value;    // taken
    std::string problem;  // or what is wrong
  };
  const Case cases[] = {
      {"a file name", {"--csv", "out.csv"}, false, "out.csv", ""},
      {"a forgotten file name", {"--csv", "--gbk"}, false, "", "--csv needs a value, not the option --gbk"},
      {"nothing after it", {"--csv"}, false, "", "--csv needs a value"},
      {"a single dash is a value", {"--zoom", "-1"}, false, "-1", ""},
      {"a password may begin with dashes", {"--password", "--x"}, true, "--x", ""},
      {"a missing password", {"--password"}, true, "", "--password needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    size_t i = 0;
    std::string value;
    // Without anyText, a following argument that begins with "--" is taken as a forgotten value; a
    // single dash such as "-1" is still a value.
    EXPECT_EQ(core::TakeOptionValue(c.args, i, value, c.anyText), c.problem);
    EXPECT_EQ(value, c.value);
    // Success moves i from 0 to 1, the value's index; a refusal leaves i on the option.
    EXPECT_EQ(i, c.problem.empty() ? 1u : 0u) << "advances past the value only";
  }
}

// ReadIsoDate accepts only YYYY-MM-DD, with exactly four, two and two digits, forming a real
// calendar date from year 1 to year 9999.
TEST(CommandLine, DatesFromYearOneToYear9999) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Leap years follow the Gregorian rule: 2000 is divisible by 400 and so has 29 February; 1900 is
  // divisible by 100 but not 400 and so does not; 2024 qualifies by 4.
  const Case cases[] = {
      {"2011-05-13", true},  {"0001-01-01", true},  {"9999-12-31", true},  {"2024-02-29", true},
      {"2000-02-29", true},  {"1900-02-29", false}, {"2023-02-29", false}, {"0000-12-31", false},
      {"2011-13-01", false}, {"2011-00-10", false}, {"2011-04-31", false}, {"2011-5-13", false},
      {"20110513", false},   {"2011-05-13x", false}, {"", false},         {"+011-05-13", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int y = 0, m = 0, d = 0;
    EXPECT_EQ(core::ReadIsoDate(c.text, y, m, d), c.ok);
  }
  int y = 0, m = 0, d = 0;
  ASSERT_TRUE(core::ReadIsoDate("0987-06-05", y, m, d));
  // The year's leading zero is simply a digit: 0987 reads as 987, so 987×10000 + 6×100 + 5 =
  // 9870605.
  EXPECT_EQ(y * 10000 + m * 100 + d, 9870605);
}

// A writer killed before it could clean up leaves ".NAME.part-PID-XXXXXX";
// the next writer in that folder removes it once that process is gone, and
// touches nothing else.
TEST_F(FileGuardsTest, LeftoversOfKilledWritersAreRemovedByTheNextOne) {
  // Forks a child that exits at once and reaps it, so its process id is known to belong to no
  // running process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(child, ::waitpid(child, nullptr, 0));  // a process id no longer in use
  const std::string dead = std::to_string(child);
  // The test process's parent, which is running for as long as the test runs.
  const std::string alive = std::to_string(::getppid());
  // Each kept name breaks the pattern ".NAME.part-PID-XXXXXX" in one way: a live pid, a
  // five-character suffix, an extra ".bak", a letter in the pid, no leading dot, or other
  // separators.
  const std::vector<std::string> kept = {
      ".out.pdf.part-" + alive + "-a1B2c3",  // its writer still runs
      ".out.pdf.part-" + dead + "-a1B2c",    // not our pattern
      ".out.pdf.part-" + dead + "-a1B2c3.bak",
      ".out.pdf.part-x" + dead + "-a1B2c3",
      "out.pdf.part-" + dead + "-a1B2c3",  // not hidden
      ".notes." + dead + ".a1B2c3",
  };
  for (const std::string& name : kept) Put(Path(name), "keep");
  // Both leftovers match the pattern with the dead pid and both are removed, including the one for
  // a file other than out.pdf.
  Put(Path(".out.pdf.part-" + dead + "-Zz09aB"), "leftover");
  Put(Path(".other.xlsx.part-" + dead + "-qwerty"), "leftover");
  fs::create_directory(Path(".dir.part-" + dead + "-abcdef"));  // only files go
  // Writing out.pdf is what starts the sweep of the folder.
  core::WriteFileAtomically(Path("out.pdf"), [](std::ostream& out) { out << "new"; });
  std::vector<std::string> expected = kept;
  expected.push_back(".dir.part-" + dead + "-abcdef");
  expected.push_back("out.pdf");
  // The expected list is sorted, so the match requires Names() to return the names in sorted
  // order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
}

// A name as long as the folder allows (85 Chinese characters) still gets its
// hidden temporary file beside it.
TEST_F(FileGuardsTest, LongestNamesStillGetATemporaryFile) {
  // Each 调 is three bytes in UTF-8; the loop stops once the name is within seven bytes of 255, and
  // ".pdf" then brings it to 253 bytes.
  std::string name;
  while (name.size() + 3 + 4 <= 255) name += "调";
  name += ".pdf";
  core::WriteFileAtomically(Path(name), [](std::ostream& out) { out << "new"; });
  // The temporary file's longer name must not make the write fail, and only the final file
  // remains.
  EXPECT_EQ(Names(), std::vector<std::string>{name});
}

// The temporary file pages are swapped to has no name in its folder, so no
// way of ending the process can leave it behind.
TEST_F(FileGuardsTest, SwapFileHasNoNameInItsFolder) {
  // Pages marked as unloadable are moved out to a file under TempDir by UnloadItem and read back
  // by LoadItem.
  core::TqdrXMLDocument doc;
  doc.TempDir = dir_.string();
  doc.Root()->Name = "pages";
  core::TqdrXMLItem* page = doc.Root()->Add();
  page->Name = "page";
  page->SetUnloadable(true);
  core::TqdrXMLItem* object = page->Add();
  object->Name = "m";
  object->SetProp("a", "swapped");
  doc.UnloadItem(page);
  EXPECT_FALSE(page->Loaded());
  // The folder stays empty while the page is swapped out, so the swap file has no name there.
  EXPECT_TRUE(Names().empty());
  doc.LoadItem(page);
  ASSERT_EQ(page->Count(), 1);
  // Reloading must restore the child item together with its property.
  EXPECT_EQ(page->Items(0)->Prop("a"), "swapped");
}

// What a program's last line of defence makes of an escaping error: a
// message in words and the exit status, never an abort. Each case runs in a
// child process whose stderr is read back.
TEST(ProgramGuard, EscapingErrorsBecomeAMessageAndAnExitStatus) {
  // RunGuarded("prog", 7, body) returns body's result, or writes "prog: " and the error's message
  // to stderr and returns 7.
  struct Case {
    const char* name;
    std::function<int()> body;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"a system error", [] () -> int { throw core::Error("Disk on fire"); }, 7,
       "prog: Disk on fire\n"},
      {"exhausted memory", [] () -> int { throw std::bad_alloc(); }, 7, "prog: Out of memory\n"},
      {"not a standard exception", [] () -> int { throw 42; }, 7, "prog: unknown error\n"},
      {"an error escaping a thread",
       [] {
         // An exception escaping a std::thread function calls std::terminate; the guard must still
         // turn it into the message and status 7.
         std::thread([] { throw std::runtime_error("from a worker"); }).join();
         return 0;
       },
       7, "prog: from a worker\n"},
      {"no error", [] { return 0; }, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int pipeFds[2];
    // The child's stderr is redirected into this pipe, so the parent can compare exactly what was
    // printed.
    ASSERT_EQ(0, ::pipe(pipeFds));
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(pipeFds[1], 2);
      ::close(pipeFds[0]);
      ::_exit(core::RunGuarded("prog", 7, c.body));
    }
    ASSERT_GT(child, 0);
    ::close(pipeFds[1]);
    // The write end is closed just above, so this loop reaches end-of-file once the child exits.
    std::string err;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) err.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    // Ending by a signal, such as an abort, fails here and reports the signal number.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    EXPECT_EQ(err, c.message);
  }
}

}  // namespace
