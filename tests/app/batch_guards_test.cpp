// The command-line programs guard the clerk's files: an output that is one
// of the run's inputs is refused before anything runs, inputs that are not
// bounded regular files are refused in words, command-line mistakes say what
// is wrong, and a print killed half way leaves the old output and, after the
// next run, no stray file. survey and qdr run as real processes on real files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/db/db_query.h"
#include "platform/db/db_session.h"
#include "tools/demo_db/demo_database.h"

namespace {

// Records one finished run of a program: its exit code and both output streams, decoded as UTF-8.
struct Outcome {
  int code = -1;  // -1: killed by a signal or did not end within a minute
  QString out, err;
};

// The print template that each test folder gets a copy of; it is one of survey's inputs.
const char kTemplateName[] = "医院出院病人调查表(病案).qr3";

// Each test gets a fresh folder holding a demo database, a settings file that names it, and a copy
// of the print template. A second folder outside it holds the temporary and runtime folders.
class BatchGuardsTest : public testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    db_ = Path("VLK.db");
    tools::BuildDemoDatabaseFromDir(db_.toStdString(), std::string(SURVEY_SOURCE_DIR) + "/data",
                                    200);
    // The settings file names the database. Environment points HIS_SETTINGS at this file for every
    // run.
    tools::WriteDemoSettings(Path("settings.ini").toStdString(), db_.toStdString());
    ASSERT_TRUE(QFile::copy(Source(kTemplateName), Path(kTemplateName)));
    // The temporary and runtime folders lie outside the folder the tests list.
    ASSERT_TRUE(aside_.isValid());
    ASSERT_TRUE(QDir(aside_.path()).mkdir("tmp"));
    ASSERT_TRUE(QDir(aside_.path()).mkdir("run"));
    // The runtime folder is made owner-only, 0700, the mode a runtime folder is expected to have.
    QFile::setPermissions(Aside("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QString Aside(const char* name) const { return aside_.filePath(name); }
  static QString Source(const char* name) {
    return QString::fromUtf8(SURVEY_SOURCE_DIR) + "/data/" + QString::fromUtf8(name);
  }
  QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
  // This overload is for UTF-8 names given as C strings, such as kTemplateName.
  QString Path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

  // Runs a program in the test folder with the settings there, offscreen and
  // with a private temporary folder; `env` adds or (empty value) removes.
  Outcome Run(const QString& program, const QStringList& args,
              const std::vector<std::pair<QString, QString>>& env = {}) {
    QProcess p;
    p.setProcessEnvironment(Environment(env));
    p.setWorkingDirectory(dir_.path());
    p.start(program, args);
    Outcome r;
    // A run still going after 60 s is killed and reported with code -1 and no output.
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      return r;
    }
    // A crash or a signal leaves the code at -1; only a normal exit records its exit code.
    if (p.exitStatus() == QProcess::NormalExit) r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }
  QProcessEnvironment Environment(const std::vector<std::pair<QString, QString>>& env) const {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("HIS_SETTINGS", Path("settings.ini"));
    e.insert("QT_QPA_PLATFORM", "offscreen");
    // TMPDIR and XDG_RUNTIME_DIR point into aside_. Temporary files therefore never show in the
    // listed test folder and can be checked on their own.
    e.insert("TMPDIR", Aside("tmp"));
    e.insert("XDG_RUNTIME_DIR", Aside("run"));
    for (const auto& [name, value] : env) {
      // An empty value removes the variable instead of setting it to empty.
      if (value.isEmpty())
        e.remove(name);
      else
        e.insert(name, value);
    }
    return e;
  }
  Outcome Survey(const QStringList& args,
                 const std::vector<std::pair<QString, QString>>& env = {}) {
    return Run(QString::fromUtf8(SURVEY_PATH), args, env);
  }
  Outcome Qdr(const QStringList& args) { return Run(QString::fromUtf8(QDR_PATH), args); }
  static QStringList Selection(const QString& command, const QString& from = "2000-01-01",
                               const QString& to = "2099-12-31") {
    // Builds a survey command line from the command, the demo login and a date range. The range
    // defaults to 2000-01-01 to 2099-12-31.
    return {command, "--user", "CHIEF", "--password", "chief", "--from", from, "--to", to};
  }
  QByteArray Bytes(const QString& file) const {
    QFile f(file);
    // A file that cannot be read compares as a fixed marker, so a file that vanished shows as
    // changed.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
  }
  // Every name in the folder, hidden ones too, with its size and time.
  QStringList Listing(const QString& folder) const {
    QStringList out;
    for (const QFileInfo& i :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                    QDir::Name))
      out << i.fileName() + " " + QString::number(i.size()) + " " +
                 QString::number(i.lastModified().toMSecsSinceEpoch());
    return out;
  }
  static void Link(const QString& target, const QString& link, bool hard) {
    if (hard)
      std::filesystem::create_hard_link(target.toStdString(), link.toStdString());
    else
      std::filesystem::create_symlink(target.toStdString(), link.toStdString());
  }
  // A file of `bytes` that takes no room on disk.
  static void Sparse(const QString& file, qint64 bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // resize extends the file to `bytes` without writing any data.
    ASSERT_TRUE(f.resize(bytes));
  }
  static int ExportedRows(const Outcome& r) {
    // Pulls the row count from the line survey prints on standard error after an export; -1 when
    // that line is missing.
    const QRegularExpressionMatch m =
        QRegularExpression(QString::fromUtf8("已导出 (\\d+) 条记录")).match(r.err);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }

  // dir_ is the folder the tests list and compare; aside_ holds tmp and run.
  QTemporaryDir dir_, aside_;
  QString db_;
};

TEST_F(BatchGuardsTest, SurveyRefusesToWriteOverItsInputs) {
  // Symbolic and hard links reach the same files under other names, so the guard must compare the
  // files themselves, not their paths.
  Link(db_, Path("link.db"), false);
  Link(db_, Path("hard.db"), true);
  Link(Path("settings.ini"), Path("settings-link.ini"), false);
  // other.db and design.qr3 are not inputs of the run. They must be refused for what they hold, so
  // their cases name no input.
  ASSERT_TRUE(QFile::copy(db_, Path("other.db")));
  ASSERT_TRUE(QFile::copy(Source("医院出院病人调查表.qr3"), Path("design.qr3")));
  struct Output {
    const char* name;
    QString file;
    QString input;  // the input named in the message; empty for a refusal by content
  };
  const Output outputs[] = {
      {"the database", "VLK.db", db_},
      {"the database by a relative path", "./VLK.db", db_},
      {"a link to the database", "link.db", db_},
      {"a hard link to the database", "hard.db", db_},
      {"the settings file", Path("settings.ini"), Path("settings.ini")},
      {"a link to the settings file", "settings-link.ini", Path("settings.ini")},
      {"the print template", QString::fromUtf8(kTemplateName), Path(kTemplateName)},
      {"another database", "other.db", ""},
      {"another template", "design.qr3", ""},
  };
  const QStringList commands[] = {
      Selection("print") << "--pdf",
      Selection("export") << "--csv",
      Selection("export") << "--xlsx",
  };
  // The folder listing and every output's bytes are taken before any run, for comparison
  // afterwards.
  const QStringList before = Listing(dir_.path());
  std::vector<QByteArray> bytes;
  for (const Output& o : outputs) bytes.push_back(Bytes(Path(o.file)));
  // Each of the 3 command lines is tried against each of the 9 outputs, 27 runs in all.
  for (const QStringList& command : commands) {
    for (size_t i = 0; i < std::size(outputs); ++i) {
      const Output& o = outputs[i];
      SCOPED_TRACE(command.join(' ').toStdString() + " " + o.name);
      const Outcome r = Survey(QStringList(command) << o.file);
      // survey refuses with exit code 2, and the message names the output as typed.
      EXPECT_EQ(2, r.code) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains("\"" + o.file + "\"")) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains("nothing written")) << r.err.toStdString();
      if (!o.input.isEmpty()) {
        EXPECT_TRUE(r.err.contains("\"" + o.input + "\"")) << r.err.toStdString();
      }
      // This line must not appear, since the refusal has to come before the run.
      EXPECT_FALSE(r.err.contains(QString::fromUtf8("统计完成"))) << "refused before it ran";
      EXPECT_EQ(Bytes(Path(o.file)), bytes[i]);
    }
  }
  // Across all 27 runs, no file in the folder was created, removed or rewritten.
  EXPECT_EQ(Listing(dir_.path()), before) << "nothing written, nothing left";
  // Another file is written as before.
  const Outcome fine = Survey(Selection("export") << "--csv" << "rows.csv");
  EXPECT_EQ(0, fine.code) << fine.err.toStdString();
  EXPECT_GT(ExportedRows(fine), 0);
}

TEST_F(BatchGuardsTest, QdrRefusesToWriteOverItsInputs) {
  ASSERT_TRUE(QFile::copy(Source("医院出院病人调查表.qr3"), Path("T.qr3")));
  ASSERT_TRUE(QFile::copy(Source(kTemplateName), Path("other.qr3")));
  {
    // A minimal prepared report, enough to serve as the input of pages.
    std::ofstream(Path("P.qp3").toStdString()) << "<?xml version=\"1.0\"?><preparedreport/>";
  }
  // One symbolic link to the template and one hard link to the prepared report give two more names
  // for the same inputs.
  Link(Path("T.qr3"), Path("T-link.qr3"), false);
  Link(Path("P.qp3"), Path("P-hard.qp3"), true);
  struct Case {
    const char* name;
    QStringList args;
    QString output;
    QString input;  // named in the message; empty for a refusal by content
  };
  // A dataset in the NAME=SQL form, so that the render reads VLK.db as one of its inputs.
  const QString sql = "X=select 1 as A";
  const Case cases[] = {
      {"render to its template", {"render", "T.qr3", "--pdf", "T.qr3"}, "T.qr3", "T.qr3"},
      {"render to a link to its template",
       {"render", "T.qr3", "--html", "T-link.qr3"},
       "T-link.qr3",
       "T.qr3"},
      {"render a prepared report over its template",
       {"render", "T.qr3", "--qp3", "T.qr3"},
       "T.qr3",
       "T.qr3"},
      {"render to its database",
       {"render", "T.qr3", "--sqlite", "VLK.db", "--dataset", sql, "--xlsx", "VLK.db"},
       "VLK.db",
       "VLK.db"},
      {"render over another template", {"render", "T.qr3", "--pdf", "other.qr3"}, "other.qr3", ""},
      {"render over a database", {"render", "T.qr3", "--xlsx", "VLK.db"}, "VLK.db", ""},
      {"pages to its input", {"pages", "P.qp3", "--pdf", "P.qp3"}, "P.qp3", "P.qp3"},
      {"pages to a hard link to its input",
       {"pages", "P.qp3", "--html", "P-hard.qp3"},
       "P-hard.qp3",
       "P.qp3"},
      {"pages over a template", {"pages", "P.qp3", "--xlsx", "T.qr3"}, "T.qr3", ""},
      {"resave over a database", {"resave", "T.qr3", "VLK.db"}, "VLK.db", ""},
  };
  const QStringList before = Listing(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray old = Bytes(Path(c.output));
    const Outcome r = Qdr(c.args);
    // qdr refuses with exit code 3, and it names the output in the form: output "NAME".
    EXPECT_EQ(3, r.code) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("output \"" + c.output + "\"")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("nothing written")) << r.err.toStdString();
    if (!c.input.isEmpty()) {
      EXPECT_TRUE(r.err.contains("\"" + c.input + "\"")) << r.err.toStdString();
    }
    EXPECT_EQ(Bytes(Path(c.output)), old);
  }
  EXPECT_EQ(Listing(dir_.path()), before);
  // A template resaved in place stays allowed: it is read whole first.
  const Outcome inPlace = Qdr({"resave", "T.qr3", "T.qr3"});
  EXPECT_EQ(0, inPlace.code) << inPlace.err.toStdString();
}

TEST_F(BatchGuardsTest, InputsThatAreNotBoundedRegularFilesAreRefused) {
  // A FIFO would block a reader indefinitely, so the programs must refuse it by file type rather
  // than by reading it.
  ASSERT_EQ(0, ::mkfifo(Path("pipe").toUtf8().constData(), 0600));
  // Sparse files of 20 MiB, 3 GiB and 300 MiB pass the 16 MB and 256 MB limits named in the
  // messages without using disk.
  Sparse(Path("huge.ini"), qint64{20} << 20);
  Sparse(Path("huge.pas"), qint64{3} << 30);
  Sparse(Path("huge.qr3"), qint64{300} << 20);
  {
    // A 10 MB hospital name: the file is within its limit, the value is not.
    std::string ini;
    std::ifstream in(Path("settings.ini").toStdString());
    // Reading up to a NUL character takes the whole text file in one call.
    std::getline(in, ini, '\0');
    const size_t at = ini.find("HNAME=");
    ASSERT_NE(at, std::string::npos);
    // at + 6 lands just after "HNAME=". The 10 MiB run of 'A' therefore goes into the value, which
    // is under the file limit but over the value limit.
    ini.insert(at + 6, std::string(10 << 20, 'A'));
    std::ofstream(Path("long-name.ini").toStdString()) << ini;
  }
  struct Case {
    const char* name;
    QString program;
    QStringList args;
    QString settings;  // HIS_SETTINGS, when not the test's own
    int code;
    const char* message;
  };
  const QString survey = QString::fromUtf8(SURVEY_PATH), qdr = QString::fromUtf8(QDR_PATH);
  const QStringList print = Selection("print") << "--pdf" << "out.pdf";
  const Case cases[] = {
      {"settings from an endless device", survey, print, "/dev/zero", 1,
       "初始化失败！Settings file \"/dev/zero\" is not a regular file"},
      {"settings from a pipe", survey, print, Path("pipe"), 1, "is not a regular file"},
      {"settings larger than any", survey, print, Path("huge.ini"), 1, "is larger than 16 MB"},
      {"a 10 MB hospital name", survey, print, Path("long-name.ini"), 1,
       "Value 'HNAME' in [\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion] is longer than 4096 "
       "bytes"},
      {"script from a pipe", qdr, {"script", "pipe"}, "", 3, "Script \"pipe\" is not a regular file"},
      {"script from a device", qdr, {"script", "/dev/zero"}, "", 3, "is not a regular file"},
      {"a 3 GB script", qdr, {"script", "huge.pas"}, "", 3, "is larger than 16 MB"},
      {"prepared report from a device", qdr, {"pages", "/dev/zero", "--pdf", "out.pdf"}, "", 3,
       "Prepared report \"/dev/zero\" is not a regular file"},
      {"prepared report from a pipe", qdr, {"pages", "pipe", "--pdf", "out.pdf"}, "", 3,
       "is not a regular file"},
      {"template from a pipe", qdr, {"render", "pipe", "--pdf", "out.pdf"}, "", 3,
       "Template \"pipe\" is not a regular file"},
      {"a 300 MB template", qdr, {"render", "huge.qr3", "--pdf", "out.pdf"}, "", 3,
       "is larger than 256 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<QString, QString>> env;
    // Only the survey cases replace HIS_SETTINGS; the qdr cases keep the test's own settings.
    if (!c.settings.isEmpty()) env.emplace_back("HIS_SETTINGS", c.settings);
    QElapsedTimer timer;
    timer.start();
    const Outcome r = Run(c.program, c.args, env);
    EXPECT_EQ(c.code, r.code) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    // No case may leave an out.pdf behind, not even a partial one.
    EXPECT_FALSE(QFile::exists(Path("out.pdf")));
  }
}

TEST_F(BatchGuardsTest, CommandLineMistakesSayWhatIsWrong) {
  struct Case {
    const char* name;
    bool qdr;
    QStringList args;
    const char* message;
  };
  const QStringList print = Selection("print");
  const QStringList exportRows = Selection("export");
  // The cases check that a value given as an option is not taken as a file name, that impossible
  // dates are caught (2011-13-01, 2011-02-29, year 0000 or 10000), and that out-of-range numbers
  // are caught.
  const Case cases[] = {
      {"a forgotten file name", false, QStringList(exportRows) << "--csv" << "--gbk",
       "--csv needs a value, not the option --gbk"},
      {"a month that does not exist", false,
       Selection("print", "2011-13-01") << "--pdf" << "o.pdf",
       "--from 2011-13-01: dates are written YYYY-MM-DD, from 0001-01-01 to 9999-12-31"},
      {"a day that does not exist", false,
       Selection("print", "2011-02-01", "2011-02-29") << "--pdf" << "o.pdf", "--to 2011-02-29"},
      {"a year after 9999", false, Selection("print", "2011-02-01", "10000-01-01") << "--pdf"
                                                                                  << "o.pdf",
       "--to 10000-01-01"},
      {"year zero", false, Selection("export", "0000-12-31") << "--csv" << "o.csv",
       "--from 0000-12-31"},
      {"the range backwards", false,
       Selection("print", "2011-05-02", "2011-05-01") << "--pdf" << "o.pdf",
       "--from comes after --to"},
      {"no copies", false, QStringList(print) << "--printer" << "PDF" << "--copies" << "0",
       "--copies 0: a number from 1 to 999"},
      {"copies not a number", false, QStringList(print) << "--printer" << "PDF" << "--copies" << "2x",
       "--copies 2x"},
      {"two files", false, QStringList(print) << "--pdf" << "a.pdf" << "--pdf" << "b.pdf",
       "--pdf is given twice"},
      {"password without a verb", false, {"password"}, "password needs encode or decode"},
      {"password with a wrong verb", false, {"password", "show", "x"}, "give encode or decode"},
      {"an unknown command", false, {"frobnicate"}, "unknown command \"frobnicate\""},
      {"zoom 0", true, {"render", "T.qr3", "--png", "pages", "--zoom", "0"},
       "--zoom 0: a number above 0, at most 25"},
      {"zoom not a number", true, {"pages", "P.qp3", "--png", "pages", "--zoom", "2x"},
       "--zoom 2x"},
      {"zoom without PNG", true, {"render", "T.qr3", "--pdf", "o.pdf", "--zoom", "2"},
       "--zoom goes with --png"},
      {"no output", true, {"render", "T.qr3"}, "no output given"},
      {"two outputs", true, {"render", "T.qr3", "--pdf", "o.pdf", "--xlsx", "o.xlsx"},
       "give one output only"},
      {"no template", true, {"render", "--pdf", "o.pdf"}, "no template given"},
      {"an output's forgotten file", true, {"render", "T.qr3", "--pdf", "--one-sheet"},
       "--pdf needs a value, not the option --one-sheet"},
      {"a dataset without SQL", true,
       {"render", "T.qr3", "--sqlite", "VLK.db", "--dataset", "X", "--pdf", "o.pdf"},
       "--dataset X: write NAME=SQL"},
      {"a dataset without a database", true, {"render", "T.qr3", "--dataset", "X=select 1", "--pdf", "o.pdf"},
       "--dataset needs a database"},
      {"an unknown option", true, {"render", "T.qr3", "--pfd", "o.pdf"}, "unknown option --pfd"},
      {"a prepared report to a prepared report", true, {"pages", "P.qp3", "--qp3", "o.qp3"},
       "--qp3 is an output of render only"},
      {"no script", true, {"script"}, "no script file given"},
      {"a language without a name", true, {"script", "s.pas", "--language"},
       "--language needs a value"},
      {"resave without an output", true, {"resave", "T.qr3"}, "give the template IN and the file OUT"},
      {"an unknown qdr command", true, {"frob"}, "unknown command frob"},
      {"no qdr command", true, {}, "no command given"},
  };
  const QStringList before = Listing(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = c.qdr ? Qdr(c.args) : Survey(c.args);
    // survey reports command-line mistakes with 2 and qdr with 3, the same codes as their output
    // refusals.
    EXPECT_EQ(c.qdr ? 3 : 2, r.code) << r.err.toStdString();
    const qsizetype problem = r.err.indexOf(QString::fromUtf8(c.message));
    EXPECT_GE(problem, 0) << r.err.toStdString();
    const qsizetype usage = r.err.indexOf("usage:");
    EXPECT_GE(usage, 0) << "the usage follows";
    // The specific problem must come before the usage text, so it is the first thing the user
    // reads.
    EXPECT_LT(problem, usage) << "the problem comes first";
  }
  // No mistaken option left a file behind, such as one named after "--gbk".
  EXPECT_EQ(Listing(dir_.path()), before) << "no file named after an option";
}

TEST_F(BatchGuardsTest, TheCalendarsLastDayEndsARange) {
  // The widest range accepted, from 0001-01-01 to 9999-12-31, must run, and it must export as many
  // rows as the default range.
  const Outcome all = Survey(Selection("export", "0001-01-01", "9999-12-31") << "--csv" << "a.csv");
  ASSERT_EQ(0, all.code) << all.err.toStdString();
  const Outcome usual = Survey(Selection("export") << "--csv" << "u.csv");
  ASSERT_EQ(0, usual.code) << usual.err.toStdString();
  EXPECT_GT(ExportedRows(usual), 0);
  EXPECT_EQ(ExportedRows(all), ExportedRows(usual)) << "every discharge lies in both ranges";
}

TEST_F(BatchGuardsTest, WithoutADisplayTheWindowProgramSaysSo) {
  // With DISPLAY, WAYLAND_DISPLAY and the offscreen platform all removed, Qt has no display to
  // open.
  const std::vector<std::pair<QString, QString>> noDisplay = {
      {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
  const QString window = QFileInfo(QString::fromUtf8(SURVEY_PATH)).dir().filePath("survey-window");
  // Both the command-line program started without arguments and survey-window must fail the same
  // way.
  for (const QString& program : {QString::fromUtf8(SURVEY_PATH), window}) {
    SCOPED_TRACE(program.toStdString());
    const Outcome r = Run(program, {}, noDisplay);
    // Exit code 1 means a handled failure rather than a crash, which Run would report as -1.
    EXPECT_EQ(1, r.code) << "not an abort: " << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("无法打开窗口"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("survey print")) << r.err.toStdString();
  }
}

// A print of many forms killed (as the out-of-memory killer would) while the
// PDF is being written: the old PDF stays as it was, the prepared pages'
// temporary file is gone with the process, and the next run removes the
// partial output the killed one left beside the target.
TEST_F(BatchGuardsTest, APrintKilledHalfWayLeavesTheOldOutputAndNoStrayFile) {
  // A larger demo database, with settings that name it, so the print lasts long enough to be
  // killed partway through.
  const QString many = Path("many.db");
  tools::BuildDemoDatabaseFromDir(many.toStdString(), std::string(SURVEY_SOURCE_DIR) + "/data",
                                  3000);
  QFile::remove(Path("settings.ini"));
  tools::WriteDemoSettings(Path("settings.ini").toStdString(), many.toStdString());
  {
    // A marker file that must survive the kill byte for byte.
    std::ofstream(Path("out.pdf").toStdString()) << "the old PDF";
  }
  QProcess p;
  // This uses the same environment as Run, but the process is started by hand so the test can kill
  // it while it runs.
  p.setProcessEnvironment(Environment({}));
  p.setWorkingDirectory(dir_.path());
  p.start(QString::fromUtf8(SURVEY_PATH), Selection("print") << "--pdf" << "out.pdf");
  ASSERT_TRUE(p.waitForStarted());
  auto partial = [this] {
    // The partial output is a hidden file next to the target, named after it.
    return QDir(dir_.path()).entryList({".out.pdf.part-*"}, QDir::Files | QDir::Hidden);
  };
  QElapsedTimer timer;
  timer.start();
  bool swapped = false;
  // Polls every 20 ms until a partial file appears, the process ends, or 120 s pass.
  while (partial().isEmpty() && p.state() == QProcess::Running && timer.elapsed() < 120000) {
    QThread::msleep(20);
    // Records whether any named file ever appeared in the temporary folder during the wait.
    swapped = swapped || !QDir(Aside("tmp")).entryList(QDir::Files | QDir::Hidden).isEmpty();
  }
  ASSERT_EQ(p.state(), QProcess::Running)
      << "the print ended before it could be killed: " << p.readAllStandardError().toStdString();
  ASSERT_FALSE(partial().isEmpty());
  // This pause lets the print get into writing pages before the kill.
  QThread::msleep(100);  // into the pages
  ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
  ASSERT_TRUE(p.waitForFinished());
  EXPECT_FALSE(swapped) << "the prepared pages' temporary file had a name in the folder";
  EXPECT_EQ(Bytes(Path("out.pdf")), QByteArray("the old PDF"));
  // Once the process is gone, the temporary folder must be empty.
  EXPECT_TRUE(QDir(Aside("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .isEmpty());
  // Exactly one partial file is expected, because the killed run had no chance to remove it.
  ASSERT_EQ(partial().size(), 1) << "what SIGKILL leaves";

  // The next run: one record, to the same output.
  platform::DbSession s("Check");
  s.SetParam("DATABASE NAME", many.toStdString());
  s.Open();
  platform::DbQuery q(s);
  q.AddSql("select min(BAH000) as BAH from BA_BRSY00 where CYRQ00 >= '2000-01-01'");
  q.Open();
  const QString record = QString::fromStdString(q.FieldByName("BAH").AsString());
  s.Close();
  const Outcome next = Survey(Selection("print") << "--record" << record << "--pdf" << "out.pdf");
  ASSERT_EQ(0, next.code) << next.err.toStdString();
  // The "%PDF" header shows that a new PDF replaced the old marker.
  EXPECT_TRUE(Bytes(Path("out.pdf")).startsWith("%PDF"));
  // The next run to the same target removed the partial file that the killed run left.
  EXPECT_TRUE(partial().isEmpty()) << partial().join(' ').toStdString();
}

}  // namespace
