// Documents using many distinct characters: every glyph embedded in a tagged
// subset and read back as text, however many of the face's glyphs are used.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/pdf_export.h"
#include "tests/engine/print_test_util.h"

namespace {

using print_test::Quote;

// Text lines of `chars`, `perLine` characters a line.
std::vector<std::string> Lines(const std::vector<std::string>& chars, size_t perLine) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < chars.size(); i += perLine) {
    std::string line;
    for (size_t k = i; k < std::min(chars.size(), i + perLine); ++k) line += chars[k];
    lines.push_back(std::move(line));
  }
  return lines;
}

// What a patient's form holds besides GB2312: Latin, digits, full-width
// punctuation and digits, and name characters outside GB2312 (GBK and the
// extensions, the last two beyond the 16-bit range).
const std::vector<std::string> kOthers = {
    "Zhang San, bed 12, ICD-10 K35.8 / 2026-11-30 #4711",
    "，。！？；：（）【】《》“”‘’、…—·￥",
    "０１２３４５６７８９ＡＢＣ",
    "喆堃玥珺瑄頔昇䶮𡩋𢱕",
};

// The characters of a text, blanks left out, one string each.
std::set<std::string> CharactersOf(const std::string& utf8) {
  std::set<std::string> out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (c != ' ') out.insert(utf8.substr(i, n));
    i += n;
  }
  return out;
}

struct Case {
  const char* name;
  size_t distinct;  // GB2312 characters in code order; 0: all of them and kOthers
  size_t perLine, linesPerPage;
  int pages;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class PdfFontsTest : public ::testing::TestWithParam<Case> {};

TEST_P(PdfFontsTest, EmbeddedAsTaggedSubsetsAndReadBack) {
  const Case& c = GetParam();
  std::vector<std::string> chars = print_test::Gb2312Hanzi();
  ASSERT_EQ(chars.size(), 6763u) << "the system's GB2312 converter";
  std::vector<std::string> lines;
  if (c.distinct) {
    chars.resize(c.distinct);
    lines = Lines(chars, c.perLine);
  } else {
    lines = kOthers;
    for (std::string& l : Lines(chars, c.perLine)) lines.push_back(std::move(l));
  }
  print_test::TextReport doc;
  doc.Prepare(lines, c.linesPerPage);

  QTemporaryDir dir;
  const std::string file = dir.filePath("chars.pdf").toStdString();
  engine::TqdrPdfExport pdf;
  pdf.SetFileName(file);
  bool exported = false;
  ASSERT_NO_THROW(exported = doc.store->ExportTo(pdf));
  ASSERT_TRUE(exported);
  if (const char* keep = std::getenv("SURVEY_RENDER_DIR"))
    std::filesystem::copy_file(file, std::string(keep) + "/" + c.name + ".pdf",
                               std::filesystem::copy_options::overwrite_existing);

  EXPECT_EQ(print_test::PdfPages(file).size(), static_cast<size_t>(c.pages));
  EXPECT_EQ(std::system(("qpdf --check " + Quote(file) + " >/dev/null 2>&1").c_str()), 0)
      << print_test::Run("qpdf --check " + Quote(file));
  print_test::ExpectTaggedEmbeddedSubsets(print_test::PdfFonts(file));

  std::string expected;
  for (const std::string& l : lines) expected += l;
  std::erase(expected, ' ');
  const std::string text = print_test::PdfTextWithoutBlanks(file);
  if (text != expected) {
    std::string missing;
    const std::set<std::string> got = CharactersOf(text);
    for (const std::string& ch : CharactersOf(expected))
      if (!got.count(ch)) missing += ch;
    ADD_FAILURE() << "the text does not come back; characters missing: " << missing;
  }
}

// 825 or so scattered glyphs was once the most a document could use.
INSTANTIATE_TEST_SUITE_P(
    Characters, PdfFontsTest,
    ::testing::Values(Case{"EveryGb2312CharacterAndOthers", 0, 50, 45, 4},
                      Case{"Distinct820OverPages", 820, 20, 2, 21},
                      Case{"Distinct830OverPages", 830, 20, 2, 21},
                      Case{"Distinct830OnOnePage", 830, 50, 45, 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
