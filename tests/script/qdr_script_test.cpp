// qdr script: output, exit codes and error texts of the real executable.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

struct Outcome {
  int code;
  std::string out, err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Outcome RunQdr(const std::string& program, const std::string& extra = "") {
  // ctest runs the cases in parallel: one set of files per case.
  const std::string dir = ::testing::TempDir() +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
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
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, "3:3: ';' expected\n");
  EXPECT_EQ(o.out, "");
}

TEST(QdrScript, RunTimeErrorExitsWithTwo) {
  Outcome o = RunQdr("begin ShowMessage('before'); RaiseException('broken'); ShowMessage('after') end.");
  EXPECT_EQ(o.code, 2);
  EXPECT_EQ(o.out, "before\n");
  EXPECT_EQ(o.err, "broken\n");
}

TEST(QdrScript, DatesUseTheProgramsFormat) {
  Outcome o = RunQdr(
      "begin ShowMessage(DateToStr(EncodeDate(2011, 5, 13)));\n"
      "ShowMessage(FormatDateTime('yyyy-mm-dd', StrToDate('2011.05.13'))) end.");
  EXPECT_EQ(o.code, 0) << o.err;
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

}  // namespace
