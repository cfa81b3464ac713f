// Where the working folders and the survey templates are on a desktop: the
// lookup order of the print and design templates, the working folders of an
// installed tree, and where the designer's replacement of the print template
// goes so that printing reads it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>

#include "app/his_globals.h"
#include "app/survey_print.h"
#include "app/working_folders.h"
#include "recording_ui.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A prefix with bin/ (the executable's folder), share/his-survey/templates/,
// a user data folder and a current folder, all in one temporary folder.
class WorkingFoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    for (const char* d : {"bin", "share/his-survey/templates", "user", "cwd"})
      ASSERT_TRUE(QDir(root_.path()).mkpath(d));
    oldData_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", Path("user").toUtf8());
    oldCwd_ = QDir::currentPath();
    QDir::setCurrent(Path("cwd"));
    app::Globals().ExeDir = Path("bin").toStdString() + "/";
  }
  void TearDown() override {
    QDir::setCurrent(oldCwd_);
    qputenv("XDG_DATA_HOME", oldData_);
  }
  QString Path(const QString& relative) const { return root_.filePath(relative); }
  std::string Put(const QString& folder, const char* name, const std::string& bytes) {
    QDir().mkpath(Path(folder));
    const std::string path = (Path(folder) + "/" + QString::fromUtf8(name)).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  QTemporaryDir root_;
  QByteArray oldData_;
  QString oldCwd_;
};

TEST_F(WorkingFoldersTest, TemplatesAreLookedUpInOrder) {
  struct Case {
    const char* name;
    bool cwd, user, installed;
    const char* found;   // folder of the template read, "" for none
    const char* target;  // folder a replacement goes to
  } cases[] = {
      {"none anywhere: the current folder takes a new one", false, false, false, "", "cwd"},
      {"installed only: the copy goes to the user's folder", false, false, true,
       "share/his-survey/templates", "user/his-survey"},
      {"the user's copy wins over the installed one", false, true, true, "user/his-survey",
       "user/his-survey"},
      {"the current folder wins over both", true, true, true, "cwd", "cwd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"cwd", "user/his-survey", "share/his-survey/templates"})
      QFile::remove(Path(folder) + "/" + QString::fromUtf8(app::kPrintTemplate));
    if (c.cwd) Put("cwd", app::kPrintTemplate, "c");
    if (c.user) Put("user/his-survey", app::kPrintTemplate, "u");
    if (c.installed) Put("share/his-survey/templates", app::kPrintTemplate, "i");
    const std::string found = app::FindPrintTemplate();
    const std::string expected =
        *c.found ? (Path(c.found) + "/" + QString::fromUtf8(app::kPrintTemplate)).toStdString()
                 : std::string();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(app::TSurveyPrint::TemplateExists(), !found.empty());
    EXPECT_EQ(app::PrintTemplateTarget(found),
              (Path(c.target) + "/" + QString::fromUtf8(app::kPrintTemplate)).toStdString());
  }
}

TEST_F(WorkingFoldersTest, DesignTemplateBesideTheExecutableThenInstalled) {
  EXPECT_EQ(app::FindDesignTemplate(), "");
  const std::string installed = Put("share/his-survey/templates", app::kDesignTemplate, "i");
  EXPECT_EQ(app::FindDesignTemplate(), installed);
  const std::string beside = Put("bin", app::kDesignTemplate, "b");
  EXPECT_EQ(app::FindDesignTemplate(), beside);
}

// A design template that cannot be saved in place (an installed one, even
// for root; a read-only one) is edited as the clerk's copy, made once and
// kept with its edits.
TEST_F(WorkingFoldersTest, DesignTemplateIsEditedWhereItCanBeSaved) {
  EXPECT_EQ(app::DesignTemplateForEditing(), "");
  const std::string installed = Put("share/his-survey/templates", app::kDesignTemplate, "shipped");
  const std::string user = Path("user/his-survey").toStdString() + "/" + app::kDesignTemplate;
  EXPECT_EQ(app::DesignTemplateForEditing(), user);
  EXPECT_EQ(ReadFile(user), "shipped");
  std::ofstream(user, std::ios::binary) << "edited";
  EXPECT_EQ(app::DesignTemplateForEditing(), user);
  EXPECT_EQ(ReadFile(user), "edited") << "the clerk's edits are kept";
  EXPECT_EQ(ReadFile(installed), "shipped");

  const std::string beside = Put("bin", app::kDesignTemplate, "portable");
  EXPECT_EQ(app::DesignTemplateForEditing(), beside) << "a writable one is edited in place";
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere: the read-only case needs a user";
  QFile::remove(QString::fromStdString(user));
  ASSERT_TRUE(QFile::setPermissions(Path("bin"), QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_EQ(app::DesignTemplateForEditing(), user);
  EXPECT_EQ(ReadFile(user), "portable");
  QFile::setPermissions(Path("bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// An installed tree is never written, even by an account allowed to; a tree
// without installed files (the demo tree, a portable copy) keeps its folders
// beside the executable.
TEST_F(WorkingFoldersTest, InstalledTreeKeepsWorkingFoldersInTheUsersFolder) {
  EXPECT_TRUE(app::IsInstalledCopy());
  app::InitPrivateGlobals(Path("bin").toStdString());
  EXPECT_EQ(app::WorkingFolder("Templet"), Path("user/his-survey/Templet").toStdString() + "/");
  EXPECT_TRUE(QDir(Path("user/his-survey/Backup")).exists());
  EXPECT_FALSE(QDir(Path("bin/Templet")).exists());
  EXPECT_FALSE(QDir(Path("bin/Backup")).exists());

  ASSERT_TRUE(QDir(Path("share")).removeRecursively());
  EXPECT_FALSE(app::IsInstalledCopy());
  EXPECT_EQ(app::WorkingFolder("Backup"), Path("bin/Backup").toStdString() + "/");
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere: the read-only case needs a user";
  ASSERT_TRUE(QFile::setPermissions(Path("bin"), QFile::ReadOwner | QFile::ExeOwner));
  EXPECT_EQ(app::WorkingFolder("Backup"), Path("user/his-survey/Backup").toStdString() + "/");
  QFile::setPermissions(Path("bin"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The clerk saves the design with only the installed print template there:
// the question names the user's copy, Yes writes it there, the installed file
// stays, and printing then reads the user's copy.
TEST_F(WorkingFoldersTest, ReplacingAnInstalledPrintTemplateWritesTheUsersCopy) {
  const std::string installed = Put("share/his-survey/templates", app::kPrintTemplate, "old");
  const std::string design = Put("bin", app::kDesignTemplate, "new design");
  const std::string user = Path("user/his-survey").toStdString() + "/" + app::kPrintTemplate;
  RecordingUi ui;
  ui.answers.push_back(app::MessageAnswer::Yes);
  app::OfferDesignForPrinting(design);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].text.find("将写入：" + user), std::string::npos) << ui.boxes[0].text;
  EXPECT_NE(ui.boxes[0].text.find(installed), std::string::npos) << "says the original stays";
  EXPECT_EQ(ReadFile(installed), "old");
  EXPECT_EQ(ReadFile(user), "new design");
  EXPECT_EQ(app::FindPrintTemplate(), user);
}

}  // namespace
