// Demo database builder.
#include "tools/demo_db/demo_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <fstream>
#include <sstream>

#include "app/password.h"
#include "core/error.h"
#include "platform/db/db_session.h"
#include "platform/db/stored_call.h"
#include "tools/demo_db/demo_admissions.h"

namespace tools {

namespace {

// Reads the whole file in binary mode, so no newline translation happens and multi-byte text in
// the scripts reaches the database unchanged. A missing or unreadable file raises core::Error
// naming the path.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw core::Error("Cannot read \"" + path + "\"");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The statement of the seed that stands for the generated admissions.
constexpr char kAdmissionsMark[] = "{{ADMISSIONS}}";

// Replaces every {{PATIENTS}} with the decimal count. The next search starts where the replacement
// was written. For example, with 3000, "LIMIT {{PATIENTS}}" becomes "LIMIT 3000", and the search
// resumes at the "3".
std::string ExpandCount(std::string sql, int patients) {
  const std::string key = "{{PATIENTS}}";
  for (size_t at = sql.find(key); at != std::string::npos; at = sql.find(key, at))
    sql.replace(at, key.size(), std::to_string(patients));
  return sql;
}

// Replaces each {{PASSWORD:text}} with app::EncodePassword(text), where the text runs to the first
// following "}}". Scanning goes on after the inserted value, so a scrambled password is never read
// as a new placeholder. An opening without a closing "}}" raises core::Error.
std::string ExpandPasswords(std::string sql) {
  const std::string open = "{{PASSWORD:";
  for (size_t at = sql.find(open); at != std::string::npos; at = sql.find(open, at)) {
    size_t close = sql.find("}}", at);
    if (close == std::string::npos) throw core::Error("Unclosed password placeholder in the seed");
    std::string clear = sql.substr(at + open.size(), close - at - open.size());
    std::string scrambled = app::EncodePassword(clear);
    sql.replace(at, close + 2 - at, scrambled);
    at += scrambled.size();
  }
  return sql;
}

}  // namespace

namespace {

// The demo file is built under a name of its own in the target's folder and
// renamed into place only when complete: a failed build leaves nothing, and an
// existing database is never replaced.
class PendingFile {
 public:
  // Refuses a target that exists or is a symlink, including a dangling one, which exists() alone
  // reports as absent. It then removes a temp file left under this process id and creates the temp
  // file empty. NewOnly makes that creation fail if the name reappeared in between.
  explicit PendingFile(const std::string& target)
      : target_(QString::fromUtf8(target)),
        temp_(target_ + ".building-" + QString::number(QCoreApplication::applicationPid())) {
    if (QFileInfo::exists(target_) || QFileInfo(target_).isSymLink())
      throw core::Error("\"" + target + "\" already exists; it is left as it is");
    QFile::remove(temp_);  // our own leftover from an interrupted run
    QFile create(temp_);
    if (!create.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      throw core::Error("Cannot create \"" + Path() + "\": " + create.errorString().toStdString());
  }
  // Without Commit, as when filling throws, the half-built temp file is deleted and the target
  // name stays free.
  ~PendingFile() {
    if (!committed_) QFile::remove(temp_);
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // The temp path, which callers write to until Commit.
  std::string Path() const { return temp_.toUtf8().toStdString(); }
  // QFile::rename never replaces an existing file.
  void Commit() {
    QFile file(temp_);
    if (!file.rename(target_))
      throw core::Error("Cannot rename \"" + Path() + "\" to \"" + target_.toStdString() +
                        "\": " + file.errorString().toStdString());
    // Set only after a successful rename, so the destructor never deletes anything once the file
    // is in place.
    committed_ = true;
  }

 private:
  QString target_;
  QString temp_;
  bool committed_ = false;
};

// Opens a session on the given path and runs the schema script, then the seed, statement by
// statement. Passwords are expanded before the count. The one seed statement holding
// {{ADMISSIONS}} is not run itself; the generated statements run in its place. When a template is
// given, it is stored through a bound parameter into the matching XT_BBMC00 row.
void FillDatabase(const std::string& dbPath, const std::string& schemaSql,
                  const std::string& seedSql, int patients, const std::string* printTemplate) {
  platform::DbSession session("DemoBuilder");
  session.SetParam("DATABASE NAME", dbPath);
  session.Open();
  for (const std::string& sql : {schemaSql, ExpandCount(ExpandPasswords(seedSql), patients)})
    for (const std::string& stmt : platform::SplitStatements(sql)) {
      if (stmt.find(kAdmissionsMark) == std::string::npos) {
        session.Run(stmt);
        continue;
      }
      // The generated rows go in as one transaction: a commit per statement
      // would cost a disk sync each.
      session.Run("BEGIN");
      // Uses today's date, so the generated discharge dates follow the day of the build.
      for (const std::string& rows : DemoAdmissionStatements(patients, QDate::currentDate()))
        session.Run(rows);
      session.Run("COMMIT");
    }
  if (printTemplate) {
    platform::DbBindings b;
    b.named.push_back(platform::DbNamedValue{"BBMB00", core::Variant(*printTemplate), true});
    session.Run("UPDATE XT_BBMC00 SET BBMB00 = :BBMB00 WHERE BBMC00 = '首页报盘处理'", b);
  }
  session.Close();
}

// The order matters. The PendingFile exists before the database opens on its path, and Commit runs
// only after FillDatabase returns, so any exception leaves no file at dbPath.
void BuildInto(const std::string& dbPath, const std::string& schemaSql, const std::string& seedSql,
               int patients, const std::string* printTemplate) {
  PendingFile file(dbPath);
  FillDatabase(file.Path(), schemaSql, seedSql, patients, printTemplate);
  file.Commit();
}

}  // namespace

void BuildDemoDatabase(const std::string& dbPath, const std::string& schemaSql,
                       const std::string& seedSql, int patients) {
  BuildInto(dbPath, schemaSql, seedSql, patients, nullptr);
}

// Extra demo_*.sql files are appended after the seed in name order, each behind "\n;\n", so a last
// statement without a semicolon still ends before the next file. The schema and seed files also
// match the pattern and are skipped.
void BuildDemoDatabaseFromDir(const std::string& dbPath, const std::string& dataDir, int patients) {
  std::string schema = ReadFile(dataDir + "/demo_schema.sql");
  std::string seed = ReadFile(dataDir + "/demo_seed.sql");
  QStringList more = QDir(QString::fromUtf8(dataDir)).entryList({"demo_*.sql"}, QDir::Files, QDir::Name);
  for (const QString& name : more) {
    if (name == "demo_schema.sql" || name == "demo_seed.sql") continue;
    seed += "\n;\n" + ReadFile(dataDir + "/" + name.toStdString());
  }
  // The report definition carries the shipped print template.
  std::string printTemplate;
  // The template file is optional. Without it, nullptr is passed and the XT_BBMC00 update is not
  // run.
  const bool hasTemplate = QFileInfo::exists(QString::fromUtf8(dataDir + "/" + kPrintTemplateName));
  if (hasTemplate) printTemplate = ReadFile(dataDir + "/" + kPrintTemplateName);
  BuildInto(dbPath, schema, seed, patients, hasTemplate ? &printTemplate : nullptr);
}

// Builds the whole text first, then writes it through a PendingFile like the database, so an
// existing settings file is never overwritten.
void WriteDemoSettings(const std::string& iniPath, const std::string& databaseName) {
  std::ostringstream text;
  text << "; Settings of the survey program (stand-in for the installation's registry keys).\n"
          "; An empty ServerName uses the embedded database file named by DataBase.\n"
          "[SOFTWARE\\Nordvane\\VELK300]\n"
          "DataBase="
       << databaseName
       << "\n"
          "ServerName=\n"
          "UserName=\n"
          "Password=\n"
          "Ime=\n"
          "HospitalID=350100001\n"
          "\n"
          "[SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
          "HNAME="
       << app::EncodePassword("福州市第一人民医院") << "\n";
  const std::string bytes = text.str();
  PendingFile file(iniPath);
  QFile out(QString::fromUtf8(file.Path()));
  // A failed open, a short write or a failed flush all count as failure. The device error is
  // checked again after close, and any failure throws before Commit, so the destructor removes the
  // partial file.
  bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                 out.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                     static_cast<qint64>(bytes.size()) &&
                 out.flush();
  out.close();
  if (!written || out.error() != QFileDevice::NoError)
    throw core::Error("Cannot write \"" + file.Path() + "\": " + out.errorString().toStdString());
  file.Commit();
}

}  // namespace tools
