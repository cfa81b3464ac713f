// One decoder for all UTF-8 text: each damaged sequence becomes one U+FFFD
// (the longest start of a well-formed sequence, at least a byte), and
// length, character ranges and prefixes walk the text the same way, so a
// script's Length, Copy and Format agree with what is drawn.
#include "core/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u32string chars;  // what Utf8Next reads, U+FFFD for damage
  bool valid;            // every sequence well-formed
};

const char32_t R = core::kReplacementChar;

const DecodeCase kDecodeCases[] = {
    {"Ascii", "a~", U"a~", true},
    {"Nul", std::string("a\0b", 3), std::u32string(U"a\0b", 3), true},
    {"TwoBytes", "\xC2\x80\xDF\xBF", U"\u0080\u07FF", true},
    {"ThreeBytes", "\xE0\xA0\x80\xE5\x87\xBA\xEF\xBF\xBF", U"\u0800\u51FA\uFFFF", true},
    {"FourBytes", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", U"\U00010000\U0010FFFF", true},
    {"LoneContinuation",
     "\x80"
     "a\xBF",
     {R, U'a', R},
     false},
    {"TruncatedAtEnd", "a\xE5\x87", {U'a', R}, false},
    {"TruncatedBeforeAscii",
     "\xF0\xA8\x8B"
     "a",
     {R, U'a'},
     false},
    {"LeadBeforeLead", "\xE5\xE5\x87\xBA", {R, U'\u51FA'}, false},
    {"OverlongTwoBytes", "\xC0\xAF\xC1\xBF", {R, R, R, R}, false},
    {"OverlongThreeBytes", "\xE0\x80\xAF", {R, R, R}, false},
    {"OverlongFourBytes", "\xF0\x8F\xBF\xBF", {R, R, R, R}, false},
    {"HighSurrogate", "\xED\xA0\x80", {R, R, R}, false},
    {"LowSurrogate", "\xED\xBF\xBF", {R, R, R}, false},
    {"LastBeforeSurrogates", "\xED\x9F\xBF", U"\uD7FF", true},
    {"BeyondU10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, false},
    {"F5Lead", "\xF5\x80", {R, R}, false},
    {"FFByte",
     "\xFF"
     "a",
     {R, U'a'},
     false},
};

class Utf8Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, ReadsCharactersAndReplacesDamage) {
  const DecodeCase& c = GetParam();
  std::u32string chars;
  bool allValid = true;
  for (size_t at = 0; at < c.bytes.size();) {
    const size_t before = at;
    bool valid;
    chars += core::Utf8Next(c.bytes, at, valid);
    ASSERT_GT(at, before) << "every step moves on";
    allValid = allValid && valid;
  }
  EXPECT_EQ(chars, c.chars);
  EXPECT_EQ(allValid, c.valid);
  EXPECT_EQ(core::Utf8Length(c.bytes), c.chars.size()) << "a length counts what is read";
  std::string encoded;
  for (char32_t ch : chars) core::AppendUtf8(encoded, ch);
  if (c.valid) {
    EXPECT_EQ(encoded, c.bytes) << "well-formed text encodes back to its bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Decode, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& i) { return i.param.name; });

TEST(Utf8Encode, CodesWithoutUtf8FormBecomeReplacement) {
  for (char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
    std::string out;
    core::AppendUtf8(out, c);
    EXPECT_EQ(out, "\xEF\xBF\xBD") << std::hex << static_cast<uint32_t>(c);
  }
}

struct Utf8Case {
  const char* name;
  std::string text;
  size_t length;
  std::string secondChar;  // character 2, empty when there is none
  std::string prefix2;     // the first two characters
};

const Utf8Case kCases[] = {
    {"Ascii", "abc", 3, "b", "ab"},
    {"Chinese", "出院ab", 4, "院", "出院"},
    {"FourByte", "a\360\237\230\200b", 3, "\360\237\230\200", "a\360\237\230\200"},
    {"Empty", "", 0, "", ""},
    // A stray continuation byte is a character of its own.
    {"StrayContinuation", "\200a", 2, "a", "\200a"},
    // A sequence cut short by the end of the text is one character.
    {"TruncatedSequence", "a\345\207", 2, "\345\207", "a\345\207"},
    // A lead byte followed by a plain byte: the lead stands alone.
    {"LeadWithoutContinuation", "\345ab", 3, "a", "\345a"},
    // An overlong form is no character: each of its bytes is one.
    {"Overlong", "\300\257", 2, "\257", "\300\257"},
};

class Utf8Text : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Text, LengthRangeAndPrefixAgree) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(core::Utf8Length(c.text), c.length);
  size_t start = 0, length = 0;
  const bool found = core::Utf8CharRange(c.text, 2, start, length);
  EXPECT_EQ(found, !c.secondChar.empty());
  if (found) {
    EXPECT_EQ(c.text.substr(start, length), c.secondChar);
  }
  EXPECT_EQ(std::string(core::Utf8Prefix(c.text, 2)), c.prefix2);
  EXPECT_EQ(core::Utf8Prefix(c.text, c.length), c.text) << "the whole text";
  EXPECT_FALSE(core::Utf8CharRange(c.text, c.length + 1, start, length)) << "one past the end";
  EXPECT_FALSE(core::Utf8CharRange(c.text, 0, start, length)) << "positions start at 1";
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Text, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Utf8Case>& i) { return i.param.name; });

}  // namespace
