// Session over Qt SQL: QSQLITE for the embedded file, QODBC for a server.
#include "platform/db/db_session.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QTime>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/date_time.h"
#include "core/error.h"
#include "core/text_util.h"
#include "platform/db/embedded_file.h"
#include "platform/db/stored_call.h"

namespace platform {

// The embedded database keeps its procedures as rows of this table:
//   NAME    procedure name (compared without regard to case)
//   PARAMS  parameter names separated by commas, in call order
//   BODY    statements separated by ";", parameters written as :name
static const char* const kProcedureTable = "SYS_PROCEDURES";

// The Qt connection and which of the two paths it takes. This QSqlDatabase copy must be dropped
// before its connection name is removed.
struct DbSession::Backend {
  QSqlDatabase db;
  bool embedded = false;
};

namespace {

// UTF-8 conversions between standard strings and Qt strings, used for every name, statement and
// message.
QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string S(const QString& s) {
  return s.toUtf8().toStdString();
}

// Prefers the database's own message, then the driver's, then a fixed text, so the error is never
// empty.
[[noreturn]] void Raise(const QSqlError& e) {
  std::string text = core::Trim(S(e.databaseText()));
  std::string driver = core::Trim(S(e.driverText()));
  if (text.empty()) text = driver;
  if (text.empty()) text = "Database error";
  throw core::Error(text);
}

// Empty and null become a null QVariant. A date is split into calendar and clock parts and passed
// as a QDateTime. Other ordinal kinds go as 64-bit integers, and anything else as text.
QVariant ToQVariant(const core::Variant& v) {
  switch (v.Type()) {
    case core::VarType::Empty:
    case core::VarType::Null:
      return QVariant();
    case core::VarType::Boolean:
      return QVariant(v.RawBool());
    case core::VarType::Single:
    case core::VarType::Double:
    case core::VarType::Currency:
      return QVariant(v.ToDouble());
    case core::VarType::Date: {
      auto d = core::DecodeDate(v.RawDouble());
      auto t = core::DecodeTime(v.RawDouble());
      return QVariant(
          QDateTime(QDate(d.year, d.month, d.day), QTime(t.hour, t.minute, t.second, t.msec)));
    }
    case core::VarType::String:
    case core::VarType::OleStr:
      return QVariant(Q(v.RawString()));
    default:
      if (v.IsOrdinal()) return QVariant(static_cast<qlonglong>(v.RawInt()));
      return QVariant(Q(v.ToString()));
  }
}

// The day number of the date, plus the fraction of a day when the time is valid; an invalid QTime,
// as passed for a plain date, adds nothing.
double DayNumber(const QDate& d, const QTime& t) {
  double day = core::EncodeDate(d.year(), d.month(), d.day());
  if (t.isValid()) day += core::EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
  return day;
}

// Parses "YYYY-MM-DD[ HH:MM[:SS[.fff]]]" (a "T" may separate the time) without
// going through QDateTime, which is slow enough to dominate large fetches.
bool ParseDateText(const char* t, size_t n, double& out) {
  // Reads count digits starting at position at into v. It fails on a string that is too short or
  // on any non-digit, so every later index is checked before it is read.
  auto digits = [&](size_t at, size_t count, int& v) {
    if (at + count > n) return false;
    v = 0;
    for (size_t i = at; i < at + count; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      v = v * 10 + (t[i] - '0');
    }
    return true;
  };
  int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
  // Positions: year 0-3, '-' at 4, month 5-6, '-' at 7, day 8-9; anything shorter than ten
  // characters is not a date.
  if (!digits(0, 4, y) || n < 10 || t[4] != '-' || !digits(5, 2, mo) || t[7] != '-' ||
      !digits(8, 2, d))
    return false;
  if (!core::IsValidDate(y, mo, d)) return false;
  // After the date come a space or T at 10, the hour at 11-12, ':' at 13 and the minutes at 14-15;
  // a time without minutes, such as a length of 13, is refused.
  if (n > 10) {
    if ((t[10] != ' ' && t[10] != 'T') || !digits(11, 2, h) || n < 16 || t[13] != ':' ||
        !digits(14, 2, mi))
      return false;
    // Seconds need ':' at 16 and two digits at 17-18.
    if (n > 16 && (t[16] != ':' || !digits(17, 2, sec))) return false;
    if (n > 19) {
      if (t[19] != '.') return false;
      // The fraction is read as milliseconds: ".5" gives 500 and ".123" gives 123. Digits past the
      // third add nothing because scale has reached zero, and any trailing non-digit fails.
      size_t k = 20;
      int scale = 100;
      while (k < n && t[k] >= '0' && t[k] <= '9') {
        ms += (t[k] - '0') * scale;
        scale /= 10;
        ++k;
      }
      if (k != n) return false;
    }
    // Only the clock is range-checked here; the calendar part was already checked by IsValidDate.
    if (h > 23 || mi > 59 || sec > 59) return false;
  }
  out = core::EncodeDate(y, mo, d) + core::EncodeTime(h, mi, sec, ms);
  return true;
}

// The kind of a server column, taken from Qt's type for it; any type not listed, text included, is
// String.
FieldKind KindOf(const QSqlField& f) {
  switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
      return FieldKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
      return FieldKind::Float;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
      return FieldKind::DateTime;
    case QMetaType::Bool:
      return FieldKind::Boolean;
    case QMetaType::QByteArray:
      return FieldKind::Blob;
    default:
      return FieldKind::String;
  }
}

// Nulls are stored as null whatever the kind. A DateTime value that arrives as text is parsed with
// ParseDateText and kept as text when it is not in that form.
void AppendValue(DbColumn& column, const QVariant& q, FieldKind kind) {
  if (q.isNull()) return column.AppendNull();
  switch (kind) {
    case FieldKind::Integer:
      return column.AppendInteger(q.toLongLong());
    case FieldKind::Float:
      return column.AppendFloat(q.toDouble());
    case FieldKind::Boolean:
      return column.AppendBoolean(q.toBool());
    case FieldKind::Blob: {
      QByteArray b = q.toByteArray();
      return column.AppendText(std::string_view(b.constData(), static_cast<size_t>(b.size())));
    }
    case FieldKind::DateTime: {
      if (q.metaType().id() == QMetaType::QDate)
        return column.AppendDate(DayNumber(q.toDate(), QTime()));
      if (q.metaType().id() == QMetaType::QDateTime) {
        QDateTime dt = q.toDateTime();
        return column.AppendDate(DayNumber(dt.date(), dt.time()));
      }
      // A time alone becomes a fraction of a day with no date part.
      if (q.metaType().id() == QMetaType::QTime) {
        QTime t = q.toTime();
        return column.AppendDate(core::EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
      }
      QByteArray text = q.toString().toUtf8();
      double d;
      if (ParseDateText(text.constData(), static_cast<size_t>(text.size()), d))
        return column.AppendDate(d);
      return column.AppendText(
          std::string_view(text.constData(), static_cast<size_t>(text.size())));
    }
    case FieldKind::String:
      break;
  }
  // String kind, and any kind not returned above, is stored as UTF-8 text.
  QByteArray text = q.toString().toUtf8();
  column.AppendText(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

// Reads every row of a server query (the embedded database reads through SQLite itself).
DbResultSet Fetch(QSqlQuery& q) {
  // A statement without a result, such as an update, gives an empty result set with no fields.
  std::vector<FieldDef> fields;
  if (!q.isSelect()) return DbResultSet();
  QSqlRecord rec = q.record();
  for (int i = 0; i < rec.count(); ++i)
    fields.push_back(
        FieldDef{S(rec.fieldName(i)), KindOf(rec.field(i)), std::max(rec.field(i).length(), 0)});
  const size_t n = fields.size();
  std::vector<DbColumn> columns(n);
  while (q.next())
    for (size_t i = 0; i < n; ++i)
      AppendValue(columns[i], q.value(static_cast<int>(i)), fields[i].kind);
  return DbResultSet(std::move(fields), std::move(columns));
}

// Whether the statement names the placeholder :name as a whole word, ignoring case. With name "id"
// and "WHERE a = :id_2 OR b = :id", the first match is followed by "_" and skipped; the second
// ends the text and counts.
bool UsesName(const std::string& sql, const std::string& name) {
  std::string upper = core::UpperCase(sql);
  std::string key = ":" + core::UpperCase(name);
  for (size_t at = upper.find(key); at != std::string::npos; at = upper.find(key, at + 1)) {
    size_t end = at + key.size();
    if (end >= upper.size()) return true;
    char c = upper[end];
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return true;
  }
  return false;
}

// Positional values bind in order through addBindValue, named values through bindValue.
void Bind(QSqlQuery& q, const std::string& sql, const DbBindings& b) {
  for (const auto& v : b.positional) q.addBindValue(ToQVariant(v));
  // Bind only names the statement uses: drivers refuse unknown placeholders.
  for (const DbNamedValue& n : b.named) {
    if (!UsesName(sql, n.name)) continue;
    // A value marked as bytes is bound as a QByteArray of its raw string, so the driver sends
    // binary rather than text.
    if (n.bytes) {
      const std::string& raw = n.value.RawString();
      q.bindValue(Q(":" + n.name), QByteArray(raw.data(), static_cast<qsizetype>(raw.size())));
    } else {
      q.bindValue(Q(":" + n.name), ToQVariant(n.value));
    }
  }
}

// The QSQLITE driver exposes its handle as a QVariant holding a sqlite3 pointer; any other type
// name gives null.
sqlite3* SqliteHandle(const QSqlDatabase& db) {
  QVariant v = db.driver()->handle();
  if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
    return *static_cast<sqlite3* const*>(v.constData());
  return nullptr;
}

// Matches substrings of the declared type in a fixed order. DATE or TIME come first, so DATETIME
// and TIMESTAMP are DateTime. INT comes next, so BIGINT is Integer. Then CHAR, TEXT or CLOB, then
// BLOB, then BOOL, then REAL, FLOA, DOUB, NUM or DEC as Float, so NUMERIC(10,2) is Float. known is
// false for a missing or empty type.
FieldKind KindOfDeclared(const char* decl, bool& known) {
  known = decl && *decl;
  if (!known) return FieldKind::String;
  std::string t = core::UpperCase(decl);
  if (t.find("DATE") != std::string::npos || t.find("TIME") != std::string::npos)
    return FieldKind::DateTime;
  if (t.find("INT") != std::string::npos) return FieldKind::Integer;
  if (t.find("CHAR") != std::string::npos || t.find("TEXT") != std::string::npos ||
      t.find("CLOB") != std::string::npos)
    return FieldKind::String;
  if (t.find("BLOB") != std::string::npos) return FieldKind::Blob;
  if (t.find("BOOL") != std::string::npos) return FieldKind::Boolean;
  if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos ||
      t.find("DOUB") != std::string::npos || t.find("NUM") != std::string::npos ||
      t.find("DEC") != std::string::npos)
    return FieldKind::Float;
  return FieldKind::String;
}

// Indexes of 0 or less are skipped. Bytes bind as a blob. SQLITE_TRANSIENT makes SQLite copy each
// blob and text, since the strings here do not outlive the call.
void BindSqlite(sqlite3_stmt* st, int index, const core::Variant& v, bool bytes) {
  if (index <= 0) return;
  if (bytes) {
    const std::string& raw = v.RawString();
    sqlite3_bind_blob(st, index, raw.data(), static_cast<int>(raw.size()), SQLITE_TRANSIENT);
    return;
  }
  switch (v.Type()) {
    case core::VarType::Empty:
    case core::VarType::Null:
      sqlite3_bind_null(st, index);
      return;
    case core::VarType::Boolean:
      sqlite3_bind_int(st, index, v.RawBool() ? 1 : 0);
      return;
    case core::VarType::Single:
    case core::VarType::Double:
    case core::VarType::Currency:
      sqlite3_bind_double(st, index, v.ToDouble());
      return;
    case core::VarType::Date: {
      // Dates bind as text in the form ParseDateText reads back, to the second; milliseconds are
      // dropped.
      std::string text = core::FormatDateTime("yyyy\"-\"mm\"-\"dd hh:nn:ss", v.RawDouble());
      sqlite3_bind_text(st, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      return;
    }
    default:
      if (v.IsOrdinal()) {
        sqlite3_bind_int64(st, index, v.RawInt());
        return;
      }
      std::string text = v.ToString();
      sqlite3_bind_text(st, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
}

// Runs one statement on the embedded database through SQLite itself and reads
// the rows straight into variants: no QVariant or QString per cell.
DbResultSet RunSqlite(sqlite3* h, const std::string& sql, const DbBindings& b) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
    throw core::Error(sqlite3_errmsg(h));
  // Finalizes the statement on every return and every throw below; sqlite3_finalize ignores a null
  // statement.
  struct Finalizer {
    sqlite3_stmt* st;
    ~Finalizer() { sqlite3_finalize(st); }
  } finalizer{st};
  // SQLite gives no statement for text that holds only whitespace or comments.
  if (!st) return DbResultSet();  // blank statement
  // Positional values fill parameters 1, 2 and so on in order.
  for (size_t i = 0; i < b.positional.size(); ++i)
    BindSqlite(st, static_cast<int>(i) + 1, b.positional[i], false);
  // Named parameters compare without regard to case.
  for (int k = 1; k <= sqlite3_bind_parameter_count(st); ++k) {
    const char* name = sqlite3_bind_parameter_name(st, k);
    if (!name || name[0] != ':') continue;
    for (const DbNamedValue& v : b.named)
      if (core::EqualsNoCase(v.name, name + 1)) BindSqlite(st, k, v.value, v.bytes);
  }
  const int n = sqlite3_column_count(st);
  std::vector<FieldDef> fields(static_cast<size_t>(n));
  std::vector<bool> declared(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const char* decl = sqlite3_column_decltype(st, i);
    bool known = false;
    fields[static_cast<size_t>(i)].name = sqlite3_column_name(st, i);
    fields[static_cast<size_t>(i)].kind = KindOfDeclared(decl, known);
    declared[static_cast<size_t>(i)] = known;
    // The first number after "(" in the declared type becomes the field size: VARCHAR(40) gives
    // 40, NUMERIC(10,2) gives 10.
    if (const char* open = decl ? std::strchr(decl, '(') : nullptr)
      fields[static_cast<size_t>(i)].size = std::atoi(open + 1);
  }
  std::vector<DbColumn> columns(static_cast<size_t>(n));
  // Steps until SQLITE_DONE; any result other than a row raises SQLite's message for the
  // connection.
  for (;;) {
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) throw core::Error(sqlite3_errmsg(h));
    for (int i = 0; i < n; ++i) {
      FieldDef& f = fields[static_cast<size_t>(i)];
      DbColumn& column = columns[static_cast<size_t>(i)];
      // Each value is stored by SQLite's storage type for it, adjusted by the column's kind.
      switch (sqlite3_column_type(st, i)) {
        case SQLITE_NULL:
          column.AppendNull();
          break;
        case SQLITE_INTEGER: {
          sqlite3_int64 v = sqlite3_column_int64(st, i);
          // A column without a declared type becomes Integer or Float from its first numeric
          // value; text values do not fix its kind.
          if (!declared[static_cast<size_t>(i)]) {
            f.kind = FieldKind::Integer;  // an expression column takes its values' type
            declared[static_cast<size_t>(i)] = true;
          }
          // Integers in a Float column are stored as floats, and in a Boolean column as true or
          // false.
          if (f.kind == FieldKind::Float)
            column.AppendFloat(static_cast<double>(v));
          else if (f.kind == FieldKind::Boolean)
            column.AppendBoolean(v != 0);
          else
            column.AppendInteger(v);
          break;
        }
        case SQLITE_FLOAT:
          if (!declared[static_cast<size_t>(i)]) {
            f.kind = FieldKind::Float;
            declared[static_cast<size_t>(i)] = true;
          }
          column.AppendFloat(sqlite3_column_double(st, i));
          break;
        case SQLITE_BLOB: {
          const char* p = static_cast<const char*>(sqlite3_column_blob(st, i));
          column.AppendText(
              std::string_view(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, i))));
          break;
        }
        // Text values: in a DateTime column those in ParseDateText's form become dates, and the
        // rest stay text.
        default: {
          const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
          size_t len = static_cast<size_t>(sqlite3_column_bytes(st, i));
          double day;
          if (f.kind == FieldKind::DateTime && ParseDateText(t, len, day))
            column.AppendDate(day);
          else
            column.AppendText(std::string_view(t ? t : "", len));
        }
      }
    }
  }
  // The field kinds returned include any inferred while stepping.
  return DbResultSet(std::move(fields), std::move(columns));
}

// A read-only session reads and calls functions, nothing else: no pragma,
// attach (which VACUUM INTO uses to write a new file), transaction or write.
int ReadOnlyAuthorizer(void*, int action, const char* arg1, const char*, const char*, const char*) {
  // SQLite consults this for each action while a statement is prepared, and a denial makes the
  // prepare fail. Table reads are allowed, and so are function calls other than load_extension.
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      return arg1 && core::EqualsNoCase(arg1, "load_extension") ? SQLITE_DENY : SQLITE_OK;
    default:
      return SQLITE_DENY;
  }
}

// "db01,1434" has a comma and counts as a host; "SALES" has none and is taken as a data source
// name; text containing "=" is a full connection string.
bool LooksLikeHost(const std::string& server) {
  if (server.find('=') != std::string::npos) return false;  // a connection string
  return server.find_first_of(",.:\\") != std::string::npos ||
         core::EqualsNoCase(server, "localhost");
}

}  // namespace

DbSession::DbSession(std::string aliasName) : alias_(std::move(aliasName)) {}

DbSession::~DbSession() {
  Close();
}

// Parameters are kept as "name=value" lines. A line whose trimmed name matches, ignoring case, is
// replaced; otherwise a new line is added.
void DbSession::SetParam(std::string_view name, std::string_view value) {
  std::string line = std::string(name) + "=" + std::string(value);
  for (std::string& p : params_) {
    size_t eq = p.find('=');
    if (core::EqualsNoCase(core::TrimView(std::string_view(p).substr(0, eq)), name)) {
      p = line;
      return;
    }
  }
  params_.push_back(line);
}

// Lines without "=" are skipped. The value is everything after the first "=", untrimmed, and an
// unknown name gives an empty string.
std::string DbSession::Param(std::string_view name) const {
  for (const std::string& p : params_) {
    size_t eq = p.find('=');
    if (eq == std::string::npos) continue;
    if (core::EqualsNoCase(core::TrimView(std::string_view(p).substr(0, eq)), name))
      return p.substr(eq + 1);
  }
  return std::string();
}

// Qt looks connections up by name, so each call returns a new one from a process-wide counter:
// alias MAIN gives MAIN#0, then MAIN#1.
std::string DbSession::ConnectionName() const {
  static std::atomic<int> counter{0};
  return alias_ + "#" + std::to_string(counter.fetch_add(1));
}

bool DbSession::Connected() const {
  return backend_ && backend_->db.isOpen();
}
bool DbSession::IsEmbedded() const {
  return backend_ && backend_->embedded;
}

// A relative name is joined to baseDir as written, with no separator added. Returns the absolute
// path of an existing regular file, or an empty string.
std::string EmbeddedDatabaseFile(const std::string& database, const std::string& baseDir) {
  QFileInfo info(Q(database));
  if (info.isRelative() && !baseDir.empty()) info = QFileInfo(Q(baseDir) + Q(database));
  // A bare name ("VLK") also finds NAME.db; a name with its suffix is taken as written.
  const QString named = info.filePath();
  if (!info.exists() && info.suffix().isEmpty()) info = QFileInfo(named + ".db");
  if (!info.exists() || !info.isFile()) return {};
  return S(info.absoluteFilePath());
}

// Reopening closes the previous connection first. An empty server name selects the embedded SQLite
// file; otherwise ODBC is used.
void DbSession::Open() {
  Close();
  std::string database = core::Trim(Param("DATABASE NAME"));
  std::string server = core::Trim(Param("SERVER NAME"));
  std::string user = Param("USER NAME");
  std::string password = Param("PASSWORD");
  const bool readOnly = core::EqualsNoCase(core::Trim(Param("OPEN MODE")), "READ ONLY");
  auto backend = std::make_unique<Backend>();
  std::string conn = ConnectionName();
  if (server.empty()) {
    backend->embedded = true;
    if (database.empty()) throw core::Error("No database file is configured");
    const std::string file = EmbeddedDatabaseFile(database, baseDir_);
    if (file.empty()) {
      // The path is rebuilt only for the message, which names both forms tried when the name has
      // no suffix.
      QFileInfo info(Q(database));
      if (info.isRelative() && !baseDir_.empty()) info = QFileInfo(Q(baseDir_) + Q(database));
      const QString named = info.filePath();
      throw core::Error("Database file \"" + S(named) + "\"" +
                        (info.suffix().isEmpty() ? " (or \"" + S(named) + ".db\")" : std::string()) +
                        " does not exist");
    }
    backend->db = QSqlDatabase::addDatabase("QSQLITE", Q(conn));
    backend->db.setDatabaseName(Q(file));
    if (readOnly) backend->db.setConnectOptions("QSQLITE_OPEN_READONLY");
  } else {
    backend->db = QSqlDatabase::addDatabase("QODBC", Q(conn));
    std::string target;
    if (server.find('=') != std::string::npos) {
      target = server;
    } else if (LooksLikeHost(server)) {
      // The default port is 1433; "host,port" splits at the first comma, with both sides trimmed.
      std::string host = server, port = "1433";
      if (size_t comma = server.find(','); comma != std::string::npos) {
        host = core::Trim(server.substr(0, comma));
        port = core::Trim(server.substr(comma + 1));
      }
      target = "DRIVER={FreeTDS};SERVER=" + host + ";PORT=" + port + ";DATABASE=" + database +
               ";UID=" + user + ";PWD=" + password + ";TDS_Version=7.3;ClientCharset=UTF-8";
    } else {
      // Qt's ODBC driver turns a bare name into "DSN=name".
      target = server;
    }
    backend->db.setDatabaseName(Q(target));
    backend->db.setUserName(Q(user));
    backend->db.setPassword(Q(password));
    // Login and connection timeouts are 10 seconds; read-only mode asks the driver for read-only
    // access.
    backend->db.setConnectOptions(
        QString("SQL_ATTR_LOGIN_TIMEOUT=10;SQL_ATTR_CONNECTION_TIMEOUT=10") +
        (readOnly ? ";SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY" : ""));
  }
  // isValid is false when Qt has no such driver. The local handle is cleared before removeDatabase
  // so that no QSqlDatabase still refers to the connection.
  if (!backend->db.isValid()) {
    QString name = backend->db.connectionName();
    backend->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    throw core::Error(server.empty() ? "The SQLite driver is not available"
                                     : "The ODBC driver is not available");
  }
  // A failed open gets the same cleanup, then the driver's message is raised.
  if (!backend->db.open()) {
    QSqlError e = backend->db.lastError();
    QString name = backend->db.connectionName();
    backend->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    Raise(e);
  }
  // backend_ is set before the probe because EmbeddedHandle and Close both work through it.
  backend_ = std::move(backend);
  // SQLite opens lazily: read the schema now so that a damaged, foreign or
  // locked file fails here, as a connection failure, with SQLite's message.
  if (backend_->embedded) {
    try {
      RunSqlite(EmbeddedHandle(), "SELECT count(*) FROM sqlite_master", DbBindings());
      // The statistics procedure refills and sorts 100,000 wide rows: with
      // SQLite's 2 MiB page cache its sorter spills to temporary files. 64 MiB
      // and an in-memory temp store cut the procedure's time by about a third
      // (bench/statistics_bench, BM_ProcedureOnly).
      RunSqlite(EmbeddedHandle(), "PRAGMA cache_size = -65536", DbBindings());
      RunSqlite(EmbeddedHandle(), "PRAGMA temp_store = MEMORY", DbBindings());
      if (readOnly) sqlite3_set_authorizer(EmbeddedHandle(), &ReadOnlyAuthorizer, nullptr);
    } catch (...) {
      Close();
      throw;
    }
  }
}

// Closing twice does nothing. The backend and its QSqlDatabase are destroyed before
// removeDatabase, for the same reason as in Open.
void DbSession::Close() {
  if (!backend_) return;
  QString name = backend_->db.connectionName();
  backend_->db.close();
  backend_.reset();
  QSqlDatabase::removeDatabase(name);
}

// A stored-procedure call goes to the procedure table on the embedded file, or to an ODBC call on
// a server. Any other statement runs through SQLite directly or through QSqlQuery.
DbResultSet DbSession::Run(const std::string& sql, const DbBindings& bindings) {
  if (!Connected()) throw core::Error("Database " + alias_ + " is not open");
  if (auto call = ParseStoredCall(sql)) {
    if (backend_->embedded) return RunProcedureEmbedded(call->name, call->args);
    // Two arguments give "{call NAME(?,?)}". The arguments bind positionally in order; the
    // caller's bindings are not used for a call.
    std::string text = "{call " + call->name + "(";
    for (size_t i = 0; i < call->args.size(); ++i) text += i ? ",?" : "?";
    text += ")}";
    QSqlQuery q(backend_->db);
    // Forward-only reading and plain doubles suit the single pass that copies every value.
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!q.prepare(Q(text))) Raise(q.lastError());
    for (const auto& a : call->args) q.addBindValue(ToQVariant(a));
    if (!q.exec()) Raise(q.lastError());
    return Fetch(q);
  }
  if (backend_->embedded) return RunSqlite(EmbeddedHandle(), sql, bindings);
  QSqlQuery q(backend_->db);
  q.setForwardOnly(true);
  q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
  // Without bindings the text is executed directly, with no prepare step.
  if (bindings.Empty()) {
    if (!q.exec(Q(sql))) Raise(q.lastError());
  } else {
    if (!q.prepare(Q(sql))) Raise(q.lastError());
    Bind(q, sql, bindings);
    if (!q.exec()) Raise(q.lastError());
  }
  return Fetch(q);
}

// Requires backend_ to be set: callers check Connected first or call this right after Open stores
// it.
sqlite3* DbSession::EmbeddedHandle() const {
  sqlite3* h = SqliteHandle(backend_->db);
  if (!h) throw core::Error("The SQLite driver gives no database handle");
  return h;
}

// Looks up the procedure's parameter list and body, binds the arguments to the parameter names by
// position, and runs every statement of the body inside one transaction.
DbResultSet DbSession::RunProcedureEmbedded(const std::string& name,
                                            const std::vector<core::Variant>& args) {
  sqlite3* h = EmbeddedHandle();
  DbBindings byName;
  byName.positional.push_back(core::Variant(name));
  DbResultSet def = RunSqlite(
      h,
      std::string("SELECT PARAMS, BODY FROM ") + kProcedureTable + " WHERE UPPER(NAME) = UPPER(?)",
      byName);
  if (def.RecordCount() == 0) throw core::Error("Could not find stored procedure '" + name + "'");
  DbBindings b;
  // PARAMS "A, B" with the single argument 5 binds :A to 5 and :B to null; empty items between
  // commas are skipped.
  for (const QString& p : QString::fromStdString(def.FieldByName("PARAMS").AsString())
                              .split(',', Qt::SkipEmptyParts)) {
    size_t i = b.named.size();
    b.named.push_back(DbNamedValue{core::Trim(S(p)),
                                   i < args.size() ? args[i] : core::Variant::MakeNull(), false});
  }
  // Fewer arguments than parameters is allowed; more is an error.
  if (args.size() > b.named.size())
    throw core::Error("Procedure or function " + name + " has too many arguments specified");
  std::vector<std::string> statements = SplitStatements(def.FieldByName("BODY").AsString());

  // All statements commit together or, on any error, are rolled back together.
  if (!backend_->db.transaction()) Raise(backend_->db.lastError());
  try {
    DbResultSet last;
    for (const std::string& stmt : statements) {
      DbResultSet rows = RunSqlite(h, stmt, b);
      // The result is that of the last statement with columns, even if it has no rows; when no
      // statement has columns, an empty result set is returned.
      if (rows.FieldCount() > 0) last = std::move(rows);
    }
    if (!backend_->db.commit()) Raise(backend_->db.lastError());
    return last;
  } catch (...) {
    backend_->db.rollback();
    throw;
  }
}

}  // namespace platform
