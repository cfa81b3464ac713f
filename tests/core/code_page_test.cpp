// GBK <-> UTF-8 at the file boundary.
#include "core/code_page.h"

#include <gtest/gtest.h>

// Converting UTF-8 to GBK and back must give the original text; 医院出院病人调查表 is nine characters and
// 病案 two, which gives the eleven counted below.
TEST(CodePage, RoundTripsChineseText) {
  const std::string utf8 = "医院出院病人调查表(病案)";
  std::string gbk = core::Utf8ToGbk(utf8);
  EXPECT_EQ(gbk.substr(0, 2), "\xD2\xBD") << "医 is D2BD in GBK";
  EXPECT_EQ(gbk.size(), 2 * 11 + 2) << "11 Chinese characters and two ASCII brackets";
  EXPECT_EQ(core::GbkToUtf8(gbk), utf8);
}

// Bad input turns into a marker instead of vanishing: an invalid GBK byte (0xFF) becomes U+FFFD,
// and a character GBK cannot hold becomes '?'.
TEST(CodePage, BadBytesAreReplacedNotDropped) {
  EXPECT_EQ(core::GbkToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(core::Utf8ToGbk("a\xF0\x9F\x98\x80" "b"), "a?b") << "an emoji has no GBK form";
  // Utf8Length counts characters, not bytes: two Chinese characters (six bytes) plus two letters
  // give 4.
  EXPECT_EQ(core::Utf8Length("出院ab"), 4u);
  EXPECT_TRUE(core::IsValidUtf8("出院"));
  EXPECT_FALSE(core::IsValidUtf8("\xB2\xA1")) << "病 in GBK";
}

// Well-formed UTF-8 is what export files promise; every sequence a reader
// would refuse becomes U+FFFD (the longest start of a well-formed sequence,
// else a byte), and exported text loses its NUL bytes.
TEST(CodePage, OnlyWellFormedUtf8PassesAsIs) {
  // r is U+FFFD encoded in UTF-8, the marker that each rejected part of the input becomes.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string in;
    std::string valid;     // AppendValidUtf8
    std::string exported;  // ExportText
  };
  // For example, "cut at the end": E7 97 starts a three-byte sequence but lacks its last byte, so
  // both bytes form one damaged sequence and one r; C0 never starts a well-formed sequence, so C0
  // AF gives r for each byte.
  const Case cases[] = {
      {"ascii and Chinese", "a病案", "a病案", "a病案"},
      {"four-byte character", "\xF0\xA0\xAE\xB7", "\xF0\xA0\xAE\xB7", "\xF0\xA0\xAE\xB7"},
      {"last code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"NUL", std::string("a\0b", 3), std::string("a\0b", 3), "ab"},
      {"GBK bytes", "\xB2\xA1", r + r, r + r},
      {"overlong slash", "\xC0\xAF", r + r, r + r},
      {"overlong three bytes", "\xE0\x80\xAF", r + r + r, r + r + r},
      {"overlong four bytes", "\xF0\x80\x80\xAF", r + r + r + r, r + r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r, r + r + r},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r, r + r + r + r},
      {"F5 lead", "\xF5\x80\x80\x80", r + r + r + r, r + r + r + r},
      {"cut at the end", "a\xE7\x97", "a" + r, "a" + r},  // one damaged sequence
      {"cut before a letter",
       "\xF0\xA8\x8B"
       "b",
       r + "b", r + "b"},
      {"stray continuation",
       "\x80"
       "a",
       r + "a", r + "a"},
  };
  for (const Case& c : cases) {
    std::string valid;
    core::AppendValidUtf8(valid, c.in);
    EXPECT_EQ(valid, c.valid) << c.name;
    // IsValidUtf8 must agree with AppendValidUtf8: input is valid exactly when it passes through
    // unchanged; NUL counts as valid even though ExportText drops it.
    EXPECT_EQ(core::IsValidUtf8(c.in), c.in == c.valid) << c.name;
    std::string buffer;
    // The result is copied into a std::string while buffer, which is handed to ExportText, is
    // still alive.
    EXPECT_EQ(std::string(core::ExportText(c.in, buffer)), c.exported) << c.name;
  }
}
