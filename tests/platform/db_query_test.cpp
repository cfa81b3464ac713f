// The same query suite on the embedded SQLite file and on PostgreSQL through
// ODBC: navigation, bookmarks, typed fields, nulls, blobs, parameters,
// procedure calls and the server's error texts.
#include "platform/db/db_query.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "core/date_time.h"
#include "core/error.h"
#include "core/text_util.h"

using platform::DbQuery;
using platform::DbSession;

namespace {

// Each DbQueryTest case runs once for each value through the instantiation at the end of this
// block; the Postgres run needs a server and skips itself when none is configured.
enum class Backend { Sqlite, Postgres };

// Gives the instantiated cases readable suffixes, so a failure names Sqlite or PostgresOdbc
// instead of a parameter index.
std::string Name(const testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "PostgresOdbc";
}

class DbQueryTest : public testing::TestWithParam<Backend> {
 protected:
  // Both backends end with the same table T and the same three rows, so every case below expects
  // the same results on either backend.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    if (GetParam() == Backend::Sqlite) {
      std::string file = dir_.filePath("suite.db").toStdString();
      std::ofstream(file).put('\0');
      std::remove(file.c_str());
      // The session is pointed at an empty file that exists; the embedded-open test further down
      // shows that a missing file is an error at Open.
      std::ofstream create(file);
      session_.SetParam("DATABASE NAME", file);
      session_.SetParam("SERVER NAME", "");
      session_.Open();
      Exec("CREATE TABLE T (ID INTEGER, NAME VARCHAR(40), AMOUNT DOUBLE, BORN DATE, DATA BLOB, NOTE VARCHAR(20))");
      // The embedded backend has no stored procedures. This table gives SP_PICK the parameters
      // FROMID and NAMEPART, and a body whose :FROMID and :NAMEPART placeholders the call's
      // arguments fill, as ProcedureCallReturnsItsRows expects. The doubled quotes inside the
      // literal are SQL's escape for the quotes around each %.
      Exec("CREATE TABLE SYS_PROCEDURES (NAME TEXT, PARAMS TEXT, BODY TEXT)");
      Exec("INSERT INTO SYS_PROCEDURES VALUES ('SP_PICK', 'FROMID,NAMEPART', "
           "'CREATE TEMP TABLE IF NOT EXISTS PICKLOG (N TEXT); INSERT INTO PICKLOG VALUES (:NAMEPART); "
           "SELECT ID, NAME FROM T WHERE ID >= :FROMID AND NAME LIKE ''%'' || :NAMEPART || ''%'' ORDER BY ID')");
    } else {
      const char* dsn = std::getenv("SURVEY_TEST_PG_DSN");
      // GTEST_SKIP in SetUp also skips the body of the case, so on a machine without the variable
      // the PostgresOdbc cases report as skipped, not failed.
      if (!dsn || !*dsn) GTEST_SKIP() << "SURVEY_TEST_PG_DSN is not set (./test starts the server)";
      session_.SetParam("SERVER NAME", dsn);
      session_.SetParam("USER NAME", "postgres");
      session_.Open();
      // Each test process works in a schema of its own: ctest runs cases side by side.
      const std::string schema = "dbq" + std::to_string(getpid());
      Exec("CREATE SCHEMA IF NOT EXISTS " + schema);
      // From here on, unqualified names such as T and SP_PICK resolve in this process's schema for
      // the rest of the session.
      Exec("SET search_path TO " + schema);
      // The schema may already exist from an earlier run under the same process id. Leftovers are
      // dropped first, because the CREATEs below would fail on an existing name.
      Exec("DROP FUNCTION IF EXISTS SP_PICK");
      Exec("DROP TABLE IF EXISTS T");
      Exec("CREATE TABLE T (ID INTEGER, NAME VARCHAR(40), AMOUNT DOUBLE PRECISION, BORN DATE, DATA BYTEA, "
           "NOTE VARCHAR(20))");
      // Gives the same result as the embedded body: the rows with ID at least fromid whose NAME
      // contains namepart, ordered by ID.
      Exec("CREATE FUNCTION SP_PICK(fromid INTEGER, namepart VARCHAR) RETURNS TABLE(ID INTEGER, NAME VARCHAR) "
           "LANGUAGE sql AS $$ SELECT ID, NAME FROM T WHERE ID >= fromid AND NAME LIKE '%' || namepart || '%' "
           "ORDER BY ID $$");
    }
    // Row 1 holds non-Latin text. Row 2 holds a quote (doubled in the literal) and a null NOTE.
    // Row 3 has a null BORN. DATA stays null until BlobSavesToFile fills it.
    Exec("INSERT INTO T (ID, NAME, AMOUNT, BORN, NOTE) VALUES (1, '林秀英', 12.5, '2011-05-13', 'a')");
    Exec("INSERT INTO T (ID, NAME, AMOUNT, BORN, NOTE) VALUES (2, 'O''Brien', -3, '1999-12-31', NULL)");
    Exec("INSERT INTO T (ID, NAME, AMOUNT, BORN, NOTE) VALUES (3, '陈建华', 0.1, NULL, 'c')");
  }

  // Runs one statement that returns no rows, on a query of its own.
  void Exec(const std::string& sql) {
    DbQuery q(session_);
    q.AddSql(sql);
    q.ExecSql();
  }

  // Declared before session_, so it is destroyed after it: the session is gone before the
  // directory holding its database file is removed.
  QTemporaryDir dir_;
  DbSession session_{"His_DB"};
};

TEST_P(DbQueryTest, NavigatesAndReadsTypedFields) {
  DbQuery q(session_);
  q.AddSql("SELECT ID, NAME, AMOUNT, BORN, NOTE");
  q.AddSql("FROM T ORDER BY ID");
  // Lines added with AddSql are joined with a newline.
  EXPECT_EQ(q.SqlText(), "SELECT ID, NAME, AMOUNT, BORN, NOTE\nFROM T ORDER BY ID");
  q.Open();
  ASSERT_TRUE(q.Active());
  EXPECT_EQ(q.RecordCount(), 3);
  auto& d = q.Data();
  EXPECT_TRUE(d.Bof());
  EXPECT_EQ(q.FieldByName("id").AsInteger(), 1) << "field names compare without case";
  EXPECT_EQ(q.FieldByName("NAME").AsString(), "林秀英");
  EXPECT_DOUBLE_EQ(q.FieldByName("Amount").AsFloat(), 12.5);
  EXPECT_EQ(q.FieldByName("BORN").Kind(), platform::FieldKind::DateTime);
  // size is the declared VARCHAR(40) length, not the length of the stored value.
  EXPECT_EQ(d.Field(d.FieldIndex("NAME")).size, 40) << "declared text length";
  EXPECT_EQ(q.FieldByName("BORN").Value().ToDouble(), core::EncodeDate(2011, 5, 13));
  platform::DbResultSet::Bookmark first = d.GetBookmark();
  q.Next();
  EXPECT_EQ(q.FieldByName("NAME").AsString(), "O'Brien");
  EXPECT_TRUE(q.FieldByName("NOTE").IsNull());
  EXPECT_EQ(q.FieldByName("NOTE").AsString(), "") << "a null reads as the empty text";
  q.Next();
  EXPECT_FALSE(q.Eof());
  EXPECT_TRUE(q.FieldByName("BORN").IsNull());
  q.Next();
  EXPECT_TRUE(q.Eof());
  // Next past the last record sets Eof but leaves record 3 current, so Prior from there lands on
  // record 2.
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), 3) << "the last record stays current at the end";
  d.Prior();
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
  d.GotoBookmark(first);
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), 1);
  try {
    (void)q.FieldByName("MISSING");
    FAIL();
  } catch (const core::Error& e) {
    EXPECT_STREQ(e.what(), "Field 'MISSING' not found");
  }
}

TEST_P(DbQueryTest, EmptyResultIsAtEof) {
  DbQuery q(session_);
  q.AddSql("SELECT * FROM T WHERE ID < 0");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 0);
  EXPECT_TRUE(q.Eof());
  // With no rows, the set is at both ends at once.
  EXPECT_TRUE(q.Data().Bof());
}

TEST_P(DbQueryTest, NamedParameterIsBoundNotPasted) {
  DbQuery q(session_);
  q.AddSql("SELECT ID FROM T WHERE NAME = :lvzyid00");
  // The parameter is named here without its colon; below it is named with a colon and in upper
  // case, and both names reach :lvzyid00.
  q.SetParam("lvzyid00", "O'Brien");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
  // Pasted into the statement, this value would make the WHERE true for every row. Bound, it is
  // compared as one string and matches none.
  q.SetParam(":LVZYID00", "x' OR '1'='1");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 0) << "a quote in a value must not change the statement";
}

TEST_P(DbQueryTest, BlobSavesToFile) {
  DbQuery up(session_);
  up.AddSql("UPDATE T SET DATA = :data WHERE ID = 1");
  // The length is given explicitly because the literal holds a NUL: seven text bytes, then the NUL
  // and four more bytes, 12 in all.
  std::string bytes("<?xml?>\0\x01\xFF\xD2\xBD", 12);
  up.SetParamBytes("data", bytes);
  up.ExecSql();
  DbQuery q(session_);
  q.AddSql("SELECT DATA FROM T WHERE ID = 1");
  q.Open();
  std::string path = dir_.filePath("blob.bin").toStdString();
  q.FieldByName("DATA").SaveToFile(path);
  std::ifstream in(path, std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(back, bytes) << "bytes must survive unchanged";
  // SaveToFile reports a file it cannot create as core::Error.
  EXPECT_THROW(q.FieldByName("DATA").SaveToFile("/nonexistent/dir/x.bin"), core::Error);
}

TEST_P(DbQueryTest, ProcedureCallReturnsItsRows) {
  DbQuery q(session_);
  // This asks for rows with ID 2 or more whose NAME contains 华. Of IDs 2 and 3, only row 3 does,
  // hence one row.
  q.AddSql("Exec SP_PICK '2','华'");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), 3);
  EXPECT_EQ(q.FieldByName("NAME").AsString(), "陈建华");
  // AddSql appends, so the old text must be cleared before the next call.
  q.ClearSql();
  // '''Brien' is one quoted argument, 'Brien, with the doubled quote standing for one quote. With
  // FROMID 1, only O'Brien (ID 2) contains it.
  q.AddSql("Exec SP_PICK '1','''Brien'");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1) << "quoted arguments are bound values";
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), 2);
}

TEST_P(DbQueryTest, ErrorsCarryTheServersMessage) {
  DbQuery q(session_);
  q.AddSql("SELECT * FROM NO_SUCH_TABLE");
  try {
    q.Open();
    FAIL() << "no error";
  } catch (const core::Error& e) {
    // The message is upper-cased because PostgreSQL folds unquoted names to lower case in its
    // messages, while the embedded file may repeat the name as written.
    std::string msg = core::UpperCase(e.what());
    EXPECT_NE(msg.find("NO_SUCH_TABLE"), std::string::npos) << e.what();
  }
  // A failed Open leaves the query inactive.
  EXPECT_FALSE(q.Active());
  q.ClearSql();
  q.AddSql("Exec SP_NOT_THERE '1'");
  EXPECT_THROW(q.Open(), core::Error);
}

INSTANTIATE_TEST_SUITE_P(Backends, DbQueryTest, testing::Values(Backend::Sqlite, Backend::Postgres), Name);

TEST(DbSession, ParametersReplaceByNameWithoutCase) {
  DbSession s("His_DB");
  // AddParamLine takes a NAME=value line. The SetParam below replaces that entry despite the
  // different case, so two entries remain, not three.
  s.AddParamLine("MAX ROWS=-1");
  s.SetParam("max rows", "10");
  s.SetParam("PassWord", "x");
  EXPECT_EQ(s.Params().size(), 2u);
  EXPECT_EQ(s.Param("MAX ROWS"), "10");
  EXPECT_EQ(s.Param("PASSWORD"), "x");
}

TEST(DbSession, OpeningFailuresRaise) {
  DbSession missing("His_DB");
  missing.SetParam("DATABASE NAME", "/nonexistent/VLK.db");
  // A missing database file throws at Open and leaves the session unconnected.
  EXPECT_THROW(missing.Open(), core::Error);
  EXPECT_FALSE(missing.Connected());
  DbSession badDsn("His_DB");
  badDsn.SetParam("SERVER NAME", "NoSuchDsn");
  EXPECT_THROW(badDsn.Open(), core::Error);
}

}  // namespace

// Opening the embedded file: the message names the file that was looked for,
// and a file SQLite cannot read fails at the opening, not at the first query.
TEST(DbSession, EmbeddedOpenNamesTheFileAndReadsIt) {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString() + "/";
  {
    // In its own block, so this session closes before the cases open the same file.
    DbSession valid("Fixture");
    std::ofstream(base + "VLK.db");
    valid.SetParam("DATABASE NAME", base + "VLK.db");
    valid.Open();
    // Creating the table makes VLK.db a real database rather than an empty file.
    valid.Run("CREATE TABLE T (A INTEGER)");
  }
  // A non-empty file that is not a database; the last case expects Open itself to fail on it.
  std::ofstream(base + "text.db") << "this is a text file, not a database, and long enough to read";
  struct Case {
    const char* name;
    std::string configured;
    bool opens;
    std::string message;  // part of the error text
  } cases[] = {
      {"bare name finds NAME.db", "VLK", true, ""},
      {"name as written", "VLK.db", true, ""},
      {"missing file with suffix", "nope.db", false, "\"" + base + "nope.db\" does not exist"},
      {"missing bare name", "nope", false, "\"" + base + "nope\" (or \"" + base + "nope.db\")"},
      {"not a database", "text.db", false, "not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DbSession s("His_DB");
    // Relative names resolve against the base folder, which is why the expected messages quote the
    // full path built from it.
    s.SetBaseDir(base);
    s.SetParam("DATABASE NAME", c.configured);
    if (c.opens) {
      EXPECT_NO_THROW(s.Open());
      EXPECT_TRUE(s.Connected());
      continue;
    }
    try {
      s.Open();
      ADD_FAILURE() << "opened";
    } catch (const core::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // No case may append .db to a name that already ends in it.
      EXPECT_EQ(std::string(e.what()).find("nope.db.db"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(s.Connected());
  }
}

// Fetched rows are kept as typed columns; SQLite lets one column hold values
// of every kind, and each must come back as it went in.
TEST(DbResultSet, ColumnsKeepEveryKindOfValue) {
  QTemporaryDir dir;
  const std::string file = dir.filePath("kinds.db").toStdString();
  // Creates the empty file the session opens.
  std::ofstream{file};
  DbSession s("His_DB");
  s.SetParam("DATABASE NAME", file);
  s.Open();
  // V has no declared type, so SQLite keeps each value in the storage class it was written with:
  // integer, text, real or null.
  s.Run("CREATE TABLE K (N INTEGER, V, D DATE, B BLOB)");
  s.Run(
      "INSERT INTO K VALUES (1, 7, '2011-05-13', x'00FF41'), (2, 'text 中文', 'not a date', NULL), "
      "(3, 2.5, NULL, x''), (4, NULL, '2011-05-13 08:30:00', x'41'), "
      "(5, 5000000000, '1999-12-31', x'00')");
  platform::DbResultSet r = s.Run("SELECT N, V, D, B FROM K ORDER BY N");
  ASSERT_EQ(r.RecordCount(), 5);
  struct Case {
    int row;
    int field;
    core::VarType type;
    std::string text;
  } cases[] = {
      {0, 1, core::VarType::Integer, "7"},         {1, 1, core::VarType::String, "text 中文"},
      {2, 1, core::VarType::Double, "2.5"},        {3, 1, core::VarType::Null, ""},
      {4, 1, core::VarType::Int64, "5000000000"},  {0, 2, core::VarType::Date, "2011.05.13"},
      {1, 2, core::VarType::String, "not a date"}, {2, 2, core::VarType::Null, ""},
      {3, 3, core::VarType::String, "A"},
  };
  // DateToStr follows the global format settings, so the date case expects 2011.05.13 only after
  // these two lines. The settings stay changed for the rest of the process.
  core::FormatSettings().ShortDateFormat = "YYYY.MM.DD";
  core::FormatSettings().DateSeparator = '.';
  // In field 1, 7 comes back as Integer, but 5000000000 is too large for 32 bits and comes back as
  // Int64. In field 2, a date text becomes a Date while 'not a date' stays a String.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.field));
    const core::Variant v = r.Cell(c.row, c.field);
    EXPECT_EQ(v.Type(), c.type);
    EXPECT_EQ(r.CellIsNull(c.row, c.field), c.type == core::VarType::Null);
    if (c.type == core::VarType::Date) {
      EXPECT_EQ(core::DateToStr(v.RawDouble()), c.text);
    } else if (c.type != core::VarType::Null) {
      EXPECT_EQ(v.ToString(), c.text);
    }
  }
  // x'00FF41' comes back as its three bytes including the NUL, hence the explicit length.
  EXPECT_EQ(r.Cell(0, 3).RawString(), std::string("\0\xFF"
                                                  "A",
                                                  3))
      << "blob bytes, NUL included";
  EXPECT_EQ(r.Cell(2, 3).RawString(), "") << "an empty blob is not null";
  EXPECT_FALSE(r.CellIsNull(2, 3));
  EXPECT_TRUE(r.CellIsNull(1, 3));
  // Five rows are indexes 0 to 4, and four fields are 0 to 3. Cells outside those ranges read as
  // null instead of failing.
  EXPECT_TRUE(r.Cell(5, 0).IsNull()) << "outside the rows";
  EXPECT_TRUE(r.Cell(0, 4).IsNull()) << "outside the fields";
  // FieldByName reads the current record, here row 1, where B is NULL.
  r.MoveTo(1);
  EXPECT_EQ(r.FieldByName("v").AsString(), "text 中文");
  EXPECT_TRUE(r.FieldByName("B").IsNull());
  EXPECT_EQ(r.FieldByName("B").AsBytes(), "");
}

// Sorting the fetched rows by one field, as the grid does on a title click.
TEST(DbResultSetSort, OrdersByOneFieldAndKeepsTheCurrentRecord) {
  using V = core::Variant;
  const V null = V::MakeNull();
  // Field 0 names the row; field 1 mixes texts, digits, a number and nulls.
  platform::DbResultSet set({{"ID"}, {"V"}},
                            {V("a"), V("10"), V("b"), V("9"), V("c"), null, V("d"), V("乙"),
                             V("e"), V(2.5), V("f"), V("甲"), V("g"), V("9"), V("h"), null});
  // Concatenates field 0 of every row, so an order reads as one string such as abcdefgh.
  auto ids = [&set] {
    std::string out;
    for (int r = 0; r < set.RecordCount(); ++r) out += set.Cell(r, 0).ToString();
    return out;
  };
  // Row 3 holds d. Every sort below must leave d current, wherever it moves.
  set.MoveTo(3);  // "d"
  struct Case {
    const char* name;
    int field;
    bool descending;
    const char* ids;
  } cases[] = {
      {"ascending: empty, numbers, texts (甲 before 乙); ties keep their order", 1, false,
       "chebgafd"},
      {"descending reverses, ties still in order", 1, true, "dfabgech"},
      {"by the first field", 0, false, "abcdefgh"},
      {"no such field changes nothing", 7, true, "abcdefgh"},
  };
  // Ascending trace: first the nulls c and h in their old order, then 2.5 (e), then the digit
  // texts 9 (b, g) and 10 (a) compared as numbers, then 甲 (f) before 乙 (d). Descending reverses
  // the groups but keeps b before g. The fourth case names a missing field, so the rows keep the
  // order the third case left.
  for (const Case& c : cases) {
    set.SortBy(c.field, c.descending);
    EXPECT_EQ(ids(), c.ids) << c.name;
    EXPECT_EQ(set.FieldByName("ID").AsString(), "d") << c.name << ": the current record follows";
  }
}

// Chinese texts sort as a reader expects them (pinyin), not by their UTF-8 bytes,
// which put 女 before 男 and 张 before 李.
TEST(DbResultSetSort, ChineseTextsInReadingOrder) {
  using V = core::Variant;
  struct Case {
    const char* name;
    std::vector<const char*> texts;  // in the expected ascending order
  } cases[] = {
      {"sexes", {"男", "女"}},
      {"surnames", {"李四", "王五", "张三", "赵六"}},
      {"rare characters among common ones", {"艾", "龘", "张"}},
      {"Chinese before Latin, as the Chinese collation orders scripts", {"超声", "ICU", "X线"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<V> cells;
    // The cells are filled in reverse of the expected order, so an ascending sort has to move
    // every row.
    for (auto it = c.texts.rbegin(); it != c.texts.rend(); ++it) cells.emplace_back(*it);
    platform::DbResultSet set({{"T"}}, cells);
    set.SortBy(0, false);
    for (size_t r = 0; r < c.texts.size(); ++r)
      EXPECT_EQ(set.Cell(static_cast<int>(r), 0).ToString(), c.texts[r]) << "row " << r;
    set.SortBy(0, true);
    // Descending puts the last text of the expected order first.
    EXPECT_EQ(set.Cell(0, 0).ToString(), c.texts.back()) << "descending";
  }
}
