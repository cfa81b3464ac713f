// A fresh folder per test for the tests on real files, with small helpers to
// write, read and list it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Each test gets its own directory: SetUp creates it and TearDown removes it with all its
// contents, so one test never sees another test's files.
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six trailing X characters in place, so the pattern must be a writable
    // array; if the call fails, SetUp stops before dir_ is set.
    char pattern[] = "/tmp/core-files-test-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Put(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      out.push_back(e.path().filename().string());
    // The names are sorted because directory_iterator yields entries in no fixed order. Only the
    // bare file names are kept, not full paths.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::filesystem::path dir_;
};
