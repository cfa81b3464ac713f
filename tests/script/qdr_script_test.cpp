// qdr script: output, exit codes and error texts of the real executable.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Result of one qdr run: code is the exit status, or -1 when the process did not exit normally, so
// a crash never equals an expected 0, 1 or 2. out and err are the captured streams.
struct Outcome {
  int code;
  std::string out, err;
};

// Text-mode read of a captured stream; a file that was never created reads as empty.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the program to a file, runs QDR_PATH script on it through the shell and collects the
// result; extra is appended as is, so it must start with a space.
Outcome RunQdr(const std::string& program, const std::string& extra = "") {
  // ctest runs the cases in parallel: one set of files per case.
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // A parameterized name such as ListsMainProgramAndRoutines/JScript would otherwise put the files
  // in a subdirectory that does not exist.
  for (char& ch : name)
    if (ch == '/') ch = '_';  // parameterized cases
  // The files of a case share the prefix made of TempDir plus the test name (program.pas, qdr.out,
  // qdr.err); a later run of the same case overwrites them.
  const std::string dir = ::testing::TempDir() + name + "_";
  const std::string src = dir + "program.pas";
  std::ofstream(src, std::ios::binary) << program;
  const std::string cmd = std::string(QDR_PATH) + " script " + src + extra + " >" + dir +
                          "qdr.out 2>" + dir + "qdr.err";
  int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(dir + "qdr.out"),
          ReadAll(dir + "qdr.err")};
}

TEST(QdrScript, ShowMessageWritesLinesToStdout) {
  Outcome o = RunQdr("var i: Integer;\nbegin for i := 1 to 2 do ShowMessage('line ' + IntToStr(i)) end.");
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.out, "line 1\nline 2\n");
  EXPECT_EQ(o.err, "");
}

TEST(QdrScript, CompileErrorIsPositionAndMessage) {
  Outcome o = RunQdr("begin\n  ShowMessage(1)\n  ShowMessage(2)\nend.");
  // Exit status 1 marks a compile error and 2 a run-time error, as the tests below also check.
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "3:3: ';' expected\n");
  EXPECT_EQ(o.out, "");
}

TEST(QdrScript, RunTimeErrorExitsWithTwo) {
  Outcome o = RunQdr("begin ShowMessage('before'); RaiseException('broken'); ShowMessage('after') end.");
  EXPECT_EQ(o.code, 2);
  // Output written before the error stays on stdout, and the statement after RaiseException never
  // runs; the error text alone goes to stderr.
  EXPECT_EQ(o.out, "before\n");
  EXPECT_EQ(o.err, "broken\n");
}

TEST(QdrScript, DatesUseTheProgramsFormat) {
  Outcome o = RunQdr(
      "begin ShowMessage(DateToStr(EncodeDate(2011, 5, 13)));\n"
      "ShowMessage(FormatDateTime('yyyy-mm-dd', StrToDate('2011.05.13'))) end.");
  EXPECT_EQ(o.code, 0) << o.err;
  // Dates are written and read as year.month.day, so DateToStr gives 2011.05.13 and StrToDate
  // accepts the same text.
  EXPECT_EQ(o.out, "2011.05.13\n2011-05-13\n");
}

// Every failure is a message and an exit status, never an abort.
TEST(QdrScript, OutOfMemoryIsAnError) {
  struct Case {
    const char* program;
    int code;
    const char* err;
  } cases[] = {
      {"var s: String; begin s := 'x'; while true do s := s + s end.", 2, "Out of memory\n"},
      {"var a: array[0..2000000000] of Integer; begin end.", 1, "1:5: Out of memory\n"},
      {"uses '/dev/zero'; begin end.", 1, "1:17: Cannot open file \"/dev/zero\"\n"},
      {"var s: TStringList; begin s := TStringList.Create; s.Free; s.Free end.", 2,
       "Access violation: the TStringList object has been freed\n"},
  };
  // Compile-time failures exit 1 with a position and run-time ones exit 2 without one, the same
  // split as in the single-case tests above.
  for (const Case& c : cases) {
    Outcome o = RunQdr(c.program);
    EXPECT_EQ(o.code, c.code) << c.program;
    EXPECT_EQ(o.err, c.err) << c.program;
  }
}

TEST(QdrScript, UnknownLanguageIsACompileFailure) {
  Outcome o = RunQdr("begin end.", " --language Klingon");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "Language 'Klingon' not found\n");
}

// --dump lists the bytecode of the main program and each routine without
// running anything: the same program in each language, its key lines.
struct DumpCase {
  const char* name;
  const char* language;
  const char* program;
  std::vector<const char*> lines;  // each a whole line of the listing, in order
};

class QdrScriptDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(QdrScriptDump, ListsMainProgramAndRoutines) {
  const DumpCase& c = GetParam();
  Outcome o = RunQdr(c.program, std::string(" --language ") + c.language + " --dump");
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.err, "");
  // Nothing ran: ShowMessage would have printed the total.
  EXPECT_EQ(o.out.find("\n12\n"), std::string::npos) << o.out;
  // Each expected line is searched from just past the previous match, so the lines must appear in
  // the listed order; the appended newline makes a match end where a listing line ends.
  size_t at = 0;
  for (const char* line : c.lines) {
    const size_t found = o.out.find(std::string(line) + "\n", at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << o.out;
    at = found + 1;
  }
}

// In each header the slot count is the sum of the three parts: 4 + 3 + 4 = 11, 4 + 2 + 2 = 8, and
// 2 + 0 + 0 = 2. Case names avoid '+', which test names cannot hold, so D++Azirez is named
// DppAzirez.
const DumpCase kDumpCases[] = {
    {"VuredeVizivo",
     "VuredeVizivo",
     "var total: Integer;\nfunction Twice(n: Integer): Integer;\nbegin\n  Result := n * 2\nend;\n"
     "var i: Integer;\nbegin\n  total := 0;\n  for i := 1 to 3 do total := total + Twice(i);\n"
     "  if total > 10 then ShowMessage(total)\nend.\n",
     {"main program: frame 11 slots: 4 named, 3 constants, 4 temporaries", "  ; statement at 8:3",
      "    0  Move       total, 0", "    3  ForPrep    t0..t1, i, -> 8, #0",
      "    5  Call       t3, t2, Twice", "    6  AddTo      total, t2",
      "    7  ForLoop    t0..t1, i, -> 4, #1", "    8  JLeK       -> 10, total, #10", "   10  Ret",
      "function Twice: frame 2 slots: 2 named, 0 constants, 0 temporaries",
      "    0  MulIK      Result, n, #2"}},
    {"DppAzirez",
     "D++Azirez",
     "int total;\nint Twice(int n) { return n * 2; }\n{\n  total = 0;\n"
     "  for (int i = 1; i <= 3; i++) total = total + Twice(i);\n"
     "  if (total > 10) ShowMessage(total);\n}\n",
     {"main program: frame 8 slots: 4 named, 2 constants, 2 temporaries", "    2  Move       i, 1",
      "    3  Jmp        -> 8", "    5  Call       t1, t0, Twice", "    7  Incr       i, #1",
      "    8  JLeK       -> 4, i, #3",
      "function Twice: frame 2 slots: 2 named, 0 constants, 0 temporaries",
      "    0  MulIK      Result, n, #2"}},
    {"VazerUdorid",
     "VazerUdorid",
     "DIM total AS Integer\nFUNCTION Twice(n AS Integer) AS Integer\n  RETURN n * 2\nEND FUNCTION\n"
     "DIM i AS Integer\ntotal = 0\nFOR i = 1 TO 3\n  total = total + Twice(i)\nNEXT\n"
     "IF total > 10 THEN ShowMessage(total)\n",
     {"main program: frame 11 slots: 4 named, 3 constants, 4 temporaries", "  ; statement at 7:1",
      "    3  ForPrep    t0..t1, i, -> 8, #0", "    5  Call       t3, t2, Twice",
      "function Twice: frame 2 slots: 2 named, 0 constants, 0 temporaries",
      "    0  MulIK      Result, n, #2"}},
    {"JScript",
     "JScript",
     "var total = 0;\nfunction Twice(n) { return n * 2; }\n"
     "for (var i = 1; i <= 3; i++) total = total + Twice(i);\nif (total > 10) "
     "ShowMessage(total);\n",
     {"main program: frame 8 slots: 4 named, 2 constants, 2 temporaries",
      "    5  Call       t1, t0, Twice", "    8  JLeK       -> 4, i, #3",
      "function Twice: frame 2 slots: 2 named, 0 constants, 0 temporaries",
      // Untyped: the variant form of the multiplication.
      "    0  MulK       Result, n, #2"}},
};

INSTANTIATE_TEST_SUITE_P(Languages, QdrScriptDump, ::testing::ValuesIn(kDumpCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QdrScript, DumpOfATreeProgramSaysSo) {
  // A program the bytecode cannot express as a whole still lists; with
  // SQ_TREE_ONLY nothing is compiled to bytecode.
  const std::string program = "var x: Integer;\nbegin x := 1; ShowMessage(x) end.";
  Outcome o = RunQdr(program, " --dump");
  EXPECT_EQ(o.code, 0) << o.err;
  // rfind with position 0 matches only at the start, so this checks that the output begins with a
  // frame header.
  EXPECT_EQ(o.out.rfind("main program: frame", 0), 0u) << o.out;
  // setenv changes this test process's environment, which the shell and qdr started by std::system
  // inherit; it is unset at once so later tests run without it.
  setenv("SQ_TREE_ONLY", "1", 1);
  o = RunQdr(program, " --dump");
  unsetenv("SQ_TREE_ONLY");
  EXPECT_EQ(o.out, "main program: runs on the statement tree\n");
}

}  // namespace
