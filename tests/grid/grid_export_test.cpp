// The grid export over a real SQLite query, read back with Python's openpyxl
// and csv readers: column order and titles, typed cells (a code with leading
// zeros stays text, amounts numbers in their pattern, dates dates), widths,
// the frozen header, CSV quoting and encodings, and failures that leave the
// old file alone.
#include "grid/grid_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/date_time.h"
#include "core/error.h"
#include "grid_fixture.h"
#include "read_back.h"

namespace grid {
namespace {

class GridExportTest : public testing::Test {
 protected:
  void SetUp() override {
    // Called before any export, so the date texts and the workbook's date pattern checked below
    // come from the process date settings.
    core::ApplyProcessDateFormats();
    db_.Exec(
        "CREATE TABLE E (CODE VARCHAR(8), NAME VARCHAR(20), AMOUNT DOUBLE, N INTEGER, "
        "CYRQ DATETIME, NOTE VARCHAR(40))");
    // The first row's NOTE holds a comma, double quotes and a CR LF pair, built with char(13) ||
    // char(10).
    db_.Exec(
        "INSERT INTO E VALUES ('0012', '张三', 1234.5, 7, '2026-09-01 10:30:00', "
        "'a,\"b\"' || char(13) || char(10) || 'c')");
    // The second row is NULL everywhere except CODE and NAME. Its code 100001 looks like a number.
    db_.Exec("INSERT INTO E VALUES ('100001', '李四', NULL, NULL, NULL, NULL)");
    db_.Open("SELECT * FROM E");
  }
  // Not in field order; one column names no field.
  std::vector<TExportColumn> Columns() const {
    // Each entry is field, title, display format and width in pixels. A width of 0 (CODE) leaves
    // the width for the export to fit.
    return {
        {"NAME", "姓名", "", 80},     {"CODE", "病案号", "", 0}, {"AMOUNT", "总金额", "0.00", 70},
        {"CYRQ", "出院日期", "", 90}, {"N", "次数", "", 40},     {"GONE", "无此列", "", 50},
        {"NOTE", "备注", "", 100}};
  }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  static std::string Text(const std::string& path) {
    // Read in binary so CR LF pairs and BOM bytes come back exactly as written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  GridDb db_;
  QTemporaryDir dir_;
};

TEST_F(GridExportTest, WorkbookHoldsTheColumnsInOrderWithTypedCells) {
  TGridExport out(db_.query.Data(), Columns());
  out.SetTitleLines(2);
  out.SetSheetName("出院病人调查表");
  out.SaveToXlsx(Path("rows.xlsx"));

  const QJsonObject book = ReadExport("xlsx", Path("rows.xlsx"));
  const QJsonObject sheet = book["sheets"].toArray()[0].toObject();
  EXPECT_EQ(sheet["name"].toString(), QString::fromUtf8("出院病人调查表"));
  // Freezing at A2 keeps the title row in view.
  EXPECT_EQ(sheet["freeze"].toString(), "A2");
  const QJsonArray rows = sheet["rows"].toArray();
  // One title row plus the two data rows.
  ASSERT_EQ(rows.size(), 3);

  const QJsonArray header = rows[0].toArray();
  const char* titles[] = {"姓名", "病案号", "总金额", "出院日期", "次数", "无此列", "备注"};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(header[c].toObject()["v"].toString(), QString::fromUtf8(titles[c])) << c;
    EXPECT_TRUE(header[c].toObject()["bold"].toBool()) << c;
  }

  const QJsonArray first = rows[1].toArray();
  struct Expect {
    const char* name;
    int col;
    const char* kind;
    QJsonValue value;
    const char* format;
  };
  const Expect cells[] = {
      {"name stays text", 0, "s", QString::fromUtf8("张三"), "General"},
      {"code keeps its zeros", 1, "s", "0012", "General"},
      {"amount is a number", 2, "n", 1234.5, "0.00"},
      {"date is a date", 3, "d", "2026-09-01T10:30:00", "yyyy.mm.dd"},
      {"integer is a number", 4, "n", 7, "General"},
      // A cell breaks lines with LF alone.
      {"note keeps quotes and line breaks", 6, "s", "a,\"b\"\nc", "General"},
  };
  for (const Expect& e : cells) {
    const QJsonObject cell = first[e.col].toObject();
    EXPECT_EQ(cell["t"].toString(), e.kind) << e.name;
    EXPECT_EQ(cell["v"].toVariant().toString().toStdString(),
              e.value.toVariant().toString().toStdString())
        << e.name;
    EXPECT_EQ(cell["f"].toString(), e.format) << e.name;
  }
  // GONE names no field, so its cell is absent and reads back as null.
  EXPECT_TRUE(first[5].isNull()) << "a column without a field is empty";

  const QJsonArray second = rows[2].toArray();
  EXPECT_EQ(second[1].toObject()["v"].toString(), "100001") << "numeric-looking code stays text";
  // The second row's AMOUNT, CYRQ, N and NOTE are NULL and leave empty cells.
  for (int c : {2, 3, 4, 6}) EXPECT_TRUE(second[c].isNull()) << "null in column " << c;

  // Widths in the workbook's character units, about seven pixels each.
  const QJsonObject widths = sheet["widths"].toObject();
  // Column 1 had no width, so the export's computed width is used. Each width times 7 must fall
  // within 1 px, e.g. 80 px is about 11.43 units.
  const int pixels[] = {80, out.ColumnWidth(1), 70, 90, 40, 50, 100};
  for (int c = 0; c < 7; ++c) {
    const double width = widths[QString(QChar('A' + c))].toDouble();
    EXPECT_NEAR(width * 7, pixels[c], 1.0) << "column " << c;
  }
  // 6 * 8 px is six characters of 8 px each, the length of the code 100001.
  EXPECT_GE(out.ColumnWidth(1), 6 * 8) << "an unset width fits the title and the codes";
}

TEST_F(GridExportTest, CsvHoldsTheDisplayTextsInBothEncodings) {
  TGridExport out(db_.query.Data(), Columns());
  out.SaveToCsv(Path("utf8.csv"), TCsvEncoding::ceUtf8Bom);
  out.SaveToCsv(Path("gbk.csv"), TCsvEncoding::ceGbk);

  // CSV holds the display texts: 1234.5 as "1234.50" under 0.00, the date in the process format,
  // and the note with its CR LF kept, unlike the workbook.
  const QStringList expected[] = {
      {"姓名", "病案号", "总金额", "出院日期", "次数", "无此列", "备注"},
      {"张三", "0012", "1234.50", "2026.09.01", "7", "", "a,\"b\"\r\nc"},
      {"李四", "100001", "", "", "", "", ""},
  };
  struct Case {
    const char* file;
    const char* encoding;
    bool bom;
  };
  for (const Case& c : {Case{"utf8.csv", "utf-8-sig", true}, Case{"gbk.csv", "gbk", false}}) {
    const QJsonObject csv = ReadExport("csv", Path(c.file), c.encoding);
    EXPECT_EQ(csv["bom"].toBool(), c.bom) << c.file;
    // Each line must end in CR LF, in both files.
    EXPECT_TRUE(csv["crlf"].toBool()) << c.file;
    const QJsonArray rows = csv["rows"].toArray();
    ASSERT_EQ(rows.size(), 3) << c.file;
    for (int r = 0; r < 3; ++r) {
      QStringList got;
      for (const QJsonValue& v : rows[r].toArray()) got << v.toString();
      EXPECT_EQ(got, expected[r]) << c.file << " row " << r;
    }
    // Texts are quoted, numbers and dates bare, so a reader can tell them apart.
    const QJsonArray quoted = csv["quoted"].toArray()[1].toArray();
    // NAME, CODE and NOTE are quoted; AMOUNT, the date, N and the empty GONE field are bare.
    const bool wantQuoted[] = {true, true, false, false, false, false, true};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(quoted[i].toBool(), wantQuoted[i]) << c.file << " " << i;
  }
  // The GBK file has no BOM: its first byte is the opening quote of the first title.
  EXPECT_EQ(Text(Path("gbk.csv")).substr(0, 5), "\"\xD0\xD5\xC3\xFB") << "姓名 in GBK";
}

TEST_F(GridExportTest, GbkRefusesWhatItCannotHoldAndKeepsTheOldFile) {
  // The new third row's NAME holds a character GBK cannot encode.
  db_.Exec("INSERT INTO E VALUES ('0013', '\xF0\xA0\xAE\xB7野', 1, 1, NULL, '?')");
  db_.Open("SELECT * FROM E");
  const std::string path = Path("gbk.csv");
  std::ofstream(path) << "old";
  TGridExport out(db_.query.Data(), Columns());
  try {
    out.SaveToCsv(path, TCsvEncoding::ceGbk);
    FAIL() << "no error";
  } catch (const core::Error& e) {
    // The error message must name the row that failed, "Row 3".
    EXPECT_NE(std::string(e.what()).find("Row 3"), std::string::npos) << e.what();
  }
  // A failed save leaves the existing file's bytes as they were, and no other file in the folder.
  EXPECT_EQ(Text(path), "old");
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
      << "no temporary file left";
  out.SaveToCsv(path, TCsvEncoding::ceUtf8Bom);  // UTF-8 holds every character
  // The same data saved as UTF-8 succeeds and keeps the character's bytes.
  EXPECT_NE(Text(path).find("\xF0\xA0\xAE\xB7野"), std::string::npos);
}

TEST_F(GridExportTest, FailuresAreErrorsAndWriteNothing) {
  TGridExport out(db_.query.Data(), Columns());
  struct Case {
    const char* name;
    std::string path;
    bool xlsx;
  };
  // Two target folders that do not exist and two paths that are the folder itself, each for both
  // formats.
  const Case cases[] = {
      {"xlsx into a missing folder", Path("missing/rows.xlsx"), true},
      {"csv into a missing folder", Path("missing/rows.csv"), false},
      {"xlsx onto a folder", dir_.path().toStdString(), true},
      {"csv onto a folder", dir_.path().toStdString(), false},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(c.xlsx ? out.SaveToXlsx(c.path) : out.SaveToCsv(c.path, TCsvEncoding::ceUtf8Bom),
                 core::Error)
        << c.name;
  }
  // No file, hidden or not, is left in the folder after any of the failures.
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(GridExportTest, DamagedTextStillMakesAReadableWorkbook) {
  // Bytes that are not UTF-8, control characters and a text longer than a cell holds.
  db_.Exec("INSERT INTO E VALUES (X'FF41', 'a' || char(1) || 'b', 1, 1, NULL, '" +
           std::string(40000, 'x') + "')");
  // Only the new row has AMOUNT = 1.
  db_.Open("SELECT * FROM E WHERE AMOUNT = 1");
  TGridExport out(db_.query.Data(), Columns());
  out.SaveToXlsx(Path("damaged.xlsx"));
  const QJsonArray row = SheetRows(ReadExport("xlsx", Path("damaged.xlsx")))[1].toArray();
  // The invalid byte comes back as the replacement character, and the 'A' after it is kept.
  EXPECT_EQ(row[1].toObject()["v"].toString(), QString::fromUtf8("\xEF\xBF\xBD"
                                                                 "A"));
  EXPECT_TRUE(row[0].toObject()["v"].toString().startsWith("a"));
  // The 40000-character note is cut to 32767 characters, the most a workbook cell holds.
  EXPECT_EQ(row[6].toObject()["v"].toString().size(), 32767);
}

// Texts a clerk or a damaged row put into a diagnosis field, and amounts that
// overflowed: every export shows them as text the reader can hold, never runs
// them, and numbers stay numbers.
TEST_F(GridExportTest, HostileCellsStayTextAndNumbersStayNumbers) {
  const QString fffd = QString::fromUtf8("\xEF\xBF\xBD");
  struct Case {
    const char* name;
    std::string note;    // SQL expression for the NOTE field
    std::string amount;  // SQL literal for AMOUNT
    QString csvNote;     // the CSV field as read back
    QString cellNote;    // the workbook cell's text
    QString csvAmount;
    bool amountQuoted;      // CSV: written as text, in quotes
    QJsonValue cellAmount;  // the workbook cell: a number, or its text
  };
  // In CSV, a note that starts with =, +, -, @, a tab or a CR gets a leading apostrophe, while a
  // workbook cell keeps the text as a string without it. An '=' further in changes nothing.
  // Invalid UTF-8 gives one replacement character per byte: C0AF gives two, EDA080 three, F4908080
  // four. Overflowing amounts show as INF and -INF, written as quoted text, and -INF also gets the
  // apostrophe.
  const Case cases[] = {
      {"formula", "'=HYPERLINK(\"http://x\",\"y\")'", "1", "'=HYPERLINK(\"http://x\",\"y\")",
       "=HYPERLINK(\"http://x\",\"y\")", "1.00", false, 1},
      {"dde", "'=cmd|'' /C calc''!A0'", "2", "'=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0", "2.00",
       false, 2},
      {"plus", "'+1+2'", "3", "'+1+2", "+1+2", "3.00", false, 3},
      {"minus", "'-2+3'", "-12.5", "'-2+3", "-2+3", "-12.50", false, -12.5},
      {"at", "'@SUM(A1)'", "0", "'@SUM(A1)", "@SUM(A1)", "0.00", false, 0},
      {"tab", "char(9) || '=1'", "4", "'\t=1", "\t=1", "4.00", false, 4},
      {"carriage return", "char(13) || '=1'", "5", "'\r=1", "\n=1", "5.00", false, 5},
      {"equals inside", "'a=b-c'", "6", "a=b-c", "a=b-c", "6.00", false, 6},
      {"NUL dropped", "'a' || char(0) || 'b'", "7", "ab", "ab", "7.00", false, 7},
      {"invalid byte", "X'41FF42'", "8", "A" + fffd + "B", "A" + fffd + "B", "8.00", false, 8},
      {"overlong slash", "X'C0AF'", "9", fffd + fffd, fffd + fffd, "9.00", false, 9},
      {"surrogate", "X'EDA080'", "10", fffd + fffd + fffd, fffd + fffd + fffd, "10.00", false, 10},
      {"beyond U+10FFFF", "X'F4908080'", "11", QString(4, QChar(0xFFFD)), QString(4, QChar(0xFFFD)),
       "11.00", false, 11},
      {"overflowing amount", "'急性阑尾炎'", "9e999", QString::fromUtf8("急性阑尾炎"),
       QString::fromUtf8("急性阑尾炎"), "INF", true, "INF"},
      {"overflowing debit", "'胆囊结石'", "-9e999", QString::fromUtf8("胆囊结石"),
       QString::fromUtf8("胆囊结石"), "'-INF", true, "-INF"},
  };
  // CODE is a running number from 1 to 15; the CAST in the query orders it as an integer, since
  // text order would put 10 before 2.
  db_.Exec("DELETE FROM E");
  int id = 0;
  for (const Case& c : cases)
    db_.Exec("INSERT INTO E VALUES ('" + std::to_string(++id) + "', '', " + c.amount +
             ", NULL, NULL, " + c.note + ")");
  db_.Open("SELECT * FROM E ORDER BY CAST(CODE AS INTEGER)");
  TGridExport out(db_.query.Data(), Columns());
  out.SaveToCsv(Path("hostile.csv"), TCsvEncoding::ceUtf8Bom);
  out.SaveToXlsx(Path("hostile.xlsx"));

  // This check runs on the raw bytes, since a dropped NUL cannot be seen once the file is read as
  // text.
  EXPECT_EQ(Text(Path("hostile.csv")).find('\0'), std::string::npos) << "no NUL in the file";
  const QJsonObject csv = ReadExport("csv", Path("hostile.csv"), "utf-8-sig");
  const QJsonArray lines = csv["rows"].toArray();
  const QJsonArray quoted = csv["quoted"].toArray();
  const QJsonArray cells = SheetRows(ReadExport("xlsx", Path("hostile.xlsx")));
  // One header row plus one row per case, in both files.
  ASSERT_EQ(lines.size(), std::size(cases) + 1);
  ASSERT_EQ(cells.size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const QJsonArray line = lines[static_cast<int>(i) + 1].toArray();
    EXPECT_EQ(line[6].toString(), c.csvNote) << c.name;
    EXPECT_EQ(line[2].toString(), c.csvAmount) << c.name;
    EXPECT_EQ(quoted[static_cast<int>(i) + 1].toArray()[2].toBool(), c.amountQuoted) << c.name;
    const QJsonArray row = cells[static_cast<int>(i) + 1].toArray();
    EXPECT_EQ(row[6].toObject()["t"].toString(), "s") << c.name << ": the note is text";
    EXPECT_EQ(row[6].toObject()["v"].toString(), c.cellNote) << c.name;
    const QJsonObject amount = row[2].toObject();
    EXPECT_EQ(amount["t"].toString(), c.cellAmount.isString() ? "s" : "n") << c.name;
    EXPECT_EQ(amount["v"], c.cellAmount) << c.name;
  }
}


// Thousands of rows go out in many compressed pieces: every cell reads back as
// it went in, numbers to the last bit, and the header row keeps its height.
TEST_F(GridExportTest, ManyRowsReadBackCellForCell) {
  constexpr int kRows = 4000;
  db_.Exec("DELETE FROM E");
  // CODE is zero-padded to six digits, so text order follows i. AMOUNT adds 1e-9 * i so all 16
  // digits matter. N is NULL every seventh row. Dates cycle over 400 days at 08:30. NOTE cycles
  // through end spaces, markup characters, empty text and random hex.
  db_.Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kRows) +
      ") INSERT INTO E SELECT printf('%06d', i), '病人' || i || char(20320 + i % 500), "
      "i * 0.1 + 1e-9 * i, CASE WHEN i % 7 = 0 THEN NULL ELSE i * 3 END, "
      "date('2026-01-01', '+' || (i % 400) || ' days') || ' 08:30:00', "
      "CASE i % 5 WHEN 0 THEN ' 前后有空格 ' WHEN 1 THEN 'a & b < c > d \"e\"' "
      "WHEN 2 THEN '' ELSE 'x' || hex(randomblob(20)) END FROM n");
  db_.Open("SELECT * FROM E ORDER BY CODE");
  TGridExport out(db_.query.Data(), Columns());
  out.SetTitleLines(2);
  out.SaveToXlsx(Path("many.xlsx"));
  const QJsonObject book = ReadExport("xlsx", Path("many.xlsx"));
  const QJsonObject sheet = book["sheets"].toArray()[0].toObject();
  // No sheet name was set, so the default is used.
  EXPECT_EQ(sheet["name"].toString(), "Sheet1");
  // The title row's height for two lines is checked as (20 × 2 + 4) × 0.75 = 33.
  EXPECT_DOUBLE_EQ(sheet["heights"].toObject()["1"].toDouble(), (20 * 2 + 4) * 0.75);
  const QJsonArray rows = sheet["rows"].toArray();
  ASSERT_EQ(rows.size(), kRows + 1);
  const platform::DbResultSet& data = db_.query.Data();
  const int code = data.FieldIndex("CODE"), name = data.FieldIndex("NAME"),
            amount = data.FieldIndex("AMOUNT"), n = data.FieldIndex("N"),
            note = data.FieldIndex("NOTE"), day = data.FieldIndex("CYRQ");
  int wrong = 0;
  // The loop stops after five wrong rows, so a broken export does not flood the log.
  for (int r = 0; r < kRows && wrong < 5; ++r) {
    const QJsonArray row = rows[r + 1].toArray();
    auto text = [&](int field) { return QString::fromStdString(data.Cell(r, field).ToString()); };
    const QString noteText = text(note);
    const bool ok =
        row[0].toObject()["v"].toString() == text(name) &&
        row[1].toObject()["v"].toString() == text(code) &&
        // Sixteen significant digits, as workbooks hold them.
        row[2].toObject()["v"].toDouble() ==
            QString::number(data.Cell(r, amount).ToDouble(), 'g', 16).toDouble() &&
        (data.Cell(r, n).IsNull() ? row[4].isNull()
                                  : row[4].toObject()["v"].toInt() == data.Cell(r, n).ToInt32()) &&
        (noteText.isEmpty() ? row[6].isNull() || row[6].toObject()["v"].toString().isEmpty()
                            : row[6].toObject()["v"].toString() == noteText);
    const QDateTime shown = QDateTime::fromString(row[3].toObject()["v"].toString(), Qt::ISODate);
    const double serial = data.Cell(r, day).ToDouble();
    // The cell's time is turned into days since 1899-12-30 plus the fraction of the day; 08:30
    // adds 0.3541667. It must match the stored serial within 1e-6 of a day.
    const bool dayOk = shown.isValid() && std::abs(serial - (QDate(1899, 12, 30).daysTo(shown.date()) +
                                                            shown.time().msecsSinceStartOfDay() /
                                                                86400000.0)) < 1e-6;
    if (ok && dayOk) continue;
    ADD_FAILURE() << "row " << r + 1 << ": " << QJsonDocument(row).toJson().toStdString();
    ++wrong;
  }
}

// Text that is markup, spaces at the ends, and sheet names a workbook cannot
// hold: the cell keeps its text exactly and the sheet gets the default name.
TEST_F(GridExportTest, MarkupAndSpacesStayTextAndBadSheetNamesFallBack) {
  struct Case {
    const char* name;
    std::string sheet;
    QString expectedSheet;
    std::string note;
  };
  // Markup, spaces at the ends, tabs and line breaks come back exactly. A '/', brackets, a leading
  // apostrophe or 32 characters make the name fall back to Sheet1. 31 CJK characters are accepted,
  // so the limit counts characters, not their 93 UTF-8 bytes.
  const Case cases[] = {
      {"markup", "病案&统计", QString::fromUtf8("病案&统计"), "<b>&amp;</b> \"q\" 'a'"},
      {"spaces at the ends", "统计", QString::fromUtf8("统计"), "  两个空格  "},
      {"tab and line break at the ends", "x", "x", "\t内容\n"},
      {"slash in the name", "1/2", "Sheet1", "a"},
      {"brackets in the name", "[统计]", "Sheet1", "a"},
      {"apostrophe first", "'统计", "Sheet1", "a"},
      {"thirty-two characters", std::string(32, 'x'), "Sheet1", "a"},
      {"thirty-one Chinese characters", [] {
         std::string s;
         for (int i = 0; i < 31; ++i) s += "表";
         return s;
       }(),
       QString(31, QChar(0x8868)), "a"},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.Exec("DELETE FROM E");
    platform::DbSession& s = db_.session;
    platform::DbBindings b;
    // The note goes in as a bound value, so quotes and '&' need no SQL escaping.
    b.positional.push_back(core::Variant(c.note));
    s.Run("INSERT INTO E (CODE, NOTE) VALUES ('1', ?)", b);
    db_.Open("SELECT * FROM E");
    TGridExport out(db_.query.Data(), Columns());
    out.SetSheetName(c.sheet);
    // Each case writes its own file, so a failed case cannot read back an earlier one's workbook.
    const std::string path = Path(("case" + std::to_string(++i) + ".xlsx").c_str());
    out.SaveToXlsx(path);
    const QJsonObject sheet = ReadExport("xlsx", path)["sheets"].toArray()[0].toObject();
    EXPECT_EQ(sheet["name"].toString(), c.expectedSheet);
    const QJsonObject cell = sheet["rows"].toArray()[1].toArray()[6].toObject();
    EXPECT_EQ(cell["t"].toString(), "s");
    EXPECT_EQ(cell["v"].toString(), QString::fromStdString(c.note));
  }
}

// A device that refuses the bytes (a full disk): an error, never a success.
TEST_F(GridExportTest, AFullDiskIsAnError) {
  // Writes to /dev/full fail for lack of space; where the device does not exist, the test is
  // skipped.
  if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TGridExport out(db_.query.Data(), Columns());
  EXPECT_THROW(out.SaveToXlsx("/dev/full"), core::Error);
}

}  // namespace
}  // namespace grid
