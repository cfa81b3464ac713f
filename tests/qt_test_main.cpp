// Test main for widget tests: a QApplication on the offscreen platform with
// the program's font substitutions, in a home of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "report/font_substitutions.h"

namespace {

// Widget tests store settings, recent files and window layouts in the user's
// folders; ctest runs test processes side by side, so each gets a home and
// XDG folders of its own, removed when it ends. Nothing reaches the real
// user's folders.
std::string MakePrivateHome() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "survey-test-home-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  const std::string home = pattern;
  for (const char* sub : {"/config", "/data", "/cache", "/run"})
    std::filesystem::create_directory(home + sub);
  std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
  return home;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string home = MakePrivateHome();
  int status = 0;
  {
    QApplication application(argc, argv);
    // As the program does, before any font is resolved: later lookups keep the
    // face Qt picked first.
    report::InstallFontSubstitutions();
    testing::InitGoogleTest(&argc, argv);
    status = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  if (!home.empty()) std::filesystem::remove_all(home, ignored);
  return status;
}
