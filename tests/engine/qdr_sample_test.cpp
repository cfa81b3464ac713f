// The barcode and chart sample of data/ run as the README shows it: its
// rows in a real SQLite file, rendered by qdr, the codes read back from the
// PNG pages by zbarimg; and the template saved again byte for byte.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/db/db_session.h"
#include "qdr_process.h"

namespace {

const std::string kSample = std::string(SURVEY_SOURCE_DIR) + "/data/barcode_chart_sample";

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class QdrSampleTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }
  QTemporaryDir dir_;
};

// The codes zbarimg reads on a PNG page, "TYPE:data" lines.
std::string Codes(const std::string& png) {
  QProcess zbar;
  zbar.start("zbarimg", {"-q", QString::fromStdString(png)});
  if (!zbar.waitForFinished(60000)) return {};
  return QString::fromUtf8(zbar.readAllStandardOutput()).toStdString();
}

// Rendered as PNG pages directly and through a prepared-report file: the
// same codes read back.
TEST_F(QdrSampleTest, TheSampleRendersAndItsCodesReadBack) {
  const std::string db = Path("sample.db");
  std::ofstream{db};
  {
    platform::DbSession s("sample");
    s.SetParam("DATABASE NAME", db);
    s.Open();
    std::stringstream sql(Bytes(kSample + ".sql"));
    std::string statement;
    for (std::string line; std::getline(sql, line);) {
      if (line.rfind("--", 0) == 0) continue;
      statement += line + "\n";
      if (line.find(';') != std::string::npos) {
        s.Run(statement);
        statement.clear();
      }
    }
    s.Close();
  }
  const QStringList render = {
      "render", QString::fromStdString(kSample + ".qr3"), "--sqlite", QString::fromStdString(db),
      "--dataset",
      "Patients=select *, SS0000*ZYTS00 as SSTS, (1-SS0000)*ZYTS00 as FSTS from PATIENT order "
      "by CYRQ00",
      "--dataset",
      "ByDept=select KSMC00, count(*) as CYRS, sum(SS0000) as SSRS from PATIENT group by KSMC00"};
  enginetest::QdrResult r = enginetest::RunQdr(
      render + QStringList{"--png", QString::fromStdString(Path("pages")), "--zoom", "2"});
  ASSERT_EQ(0, r.code) << r.err;
  const std::string codes = Codes(Path("pages/page-1.png"));
  EXPECT_NE(std::string::npos, codes.find("CODE-128:100001\n")) << codes;
  EXPECT_NE(std::string::npos, codes.find("QR-Code:100001|张三|内科|2026.11.02\n")) << codes;
  EXPECT_NE(std::string::npos, codes.find("QR-Code:100009|郑某某之子|儿科|2026.11.21\n")) << codes;
  EXPECT_FALSE(QImage(QString::fromStdString(Path("pages/page-2.png"))).isNull())
      << "the summary's charts on the second page";

  r = enginetest::RunQdr(render + QStringList{"--qp3", QString::fromStdString(Path("sample.qp3"))});
  ASSERT_EQ(0, r.code) << r.err;
  r = enginetest::RunQdr({"pages", QString::fromStdString(Path("sample.qp3")), "--png",
                          QString::fromStdString(Path("again")), "--zoom", "2"});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_EQ(codes, Codes(Path("again/page-1.png")));
}

TEST_F(QdrSampleTest, TheSampleSavesAgainByteForByte) {
  const std::string out = Path("again.qr3");
  const enginetest::QdrResult r = enginetest::RunQdr(
      {"resave", QString::fromStdString(kSample + ".qr3"), QString::fromStdString(out)});
  ASSERT_EQ(0, r.code) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_EQ(Bytes(kSample + ".qr3"), Bytes(out));
}

}  // namespace
