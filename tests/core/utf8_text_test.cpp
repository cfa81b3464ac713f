// Length, character ranges and prefixes walk UTF-8 text alike, also when it
// is damaged, so a script's Length, Copy and Format agree with each other.
#include "core/utf8_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
