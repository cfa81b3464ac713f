// Tag scanning of memo lines.
#include "report/html_tags.h"

#include <cmath>
#include <cstdio>

#include "core/text_util.h"
#include "core/utf8_text.h"

namespace report {
namespace {

// The standard colour names ("cl" + value), as TColor values.
constexpr TqdrNamedColor kColors[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080},
};

// Whitespace for tag parsing is only space, tab, carriage return and line feed.
bool IsSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string UpperAscii(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    // Only ASCII letters are upper-cased; any code point from 128 up becomes '?', so it can never
    // match a known tag name or colour.
    if (c >= 'a' && c <= 'z') c -= 32;
    out += c < 128 ? static_cast<char>(c) : '?';
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// "FONT COLOR = value": the colour, or false when the tag is not that form.
bool ParseFontColor(const std::string& tag, int32_t& color) {
  // The word FONT must be followed by whitespace, so "FONTCOLOR=RED" is not this form.
  if (tag.rfind("FONT", 0) != 0 || tag.size() < 5 || !IsSpace(static_cast<char32_t>(tag[4])))
    return false;
  std::string rest = Trim(tag.substr(4));
  if (rest.rfind("COLOR", 0) != 0) return false;
  rest = Trim(rest.substr(5));
  if (rest.empty() || rest[0] != '=') return false;
  rest = Trim(rest.substr(1));
  // One pair of matching quotes is removed, so COLOR='RED' and COLOR=RED read alike.
  if (rest.size() >= 2 && (rest[0] == '"' || rest[0] == '\'') && rest.back() == rest[0])
    rest = Trim(rest.substr(1, rest.size() - 2));
  if (!rest.empty() && rest[0] == '#') {
    unsigned rgb = 0;
    // Exactly seven characters, '#' and six more, are required, and sscanf must read a hex number
    // from them.
    if (rest.size() != 7 || std::sscanf(rest.c_str() + 1, "%6x", &rgb) != 1) return false;
    // #RRGGBB is written in red, green, blue order; TColor keeps red lowest.
    color = static_cast<int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
    return true;
  }
  // Names are given without the "cl" prefix: COLOR=RED becomes "CLRED", which matches clRed
  // case-insensitively.
  std::string name = "CL" + rest;
  for (const TqdrNamedColor& c : kColors)
    if (core::EqualsNoCase(name, c.name)) {
      color = c.color;
      return true;
    }
  return false;
}

// Applies a tag name (upper-cased, trimmed); false when it is not a tag.
bool ApplyTag(const std::string& tag, const TqdrHTMLTag& defaults, TqdrHTMLTag& state) {
  // Sets the bit for the opening name, clears it for the closing one, and returns false for any
  // other tag.
  auto styleBit = [&](const char* on, const char* off, uint8_t bit) {
    if (tag == on) {
      state.style |= bit;
      return true;
    }
    if (tag == off) {
      state.style &= static_cast<uint8_t>(~bit);
      return true;
    }
    return false;
  };
  if (styleBit("B", "/B", TqdrHTMLTag::Bold) || styleBit("I", "/I", TqdrHTMLTag::Italic) ||
      styleBit("U", "/U", TqdrHTMLTag::Underline) ||
      styleBit("STRIKE", "/STRIKE", TqdrHTMLTag::StrikeOut))
    return true;
  if (tag == "SUB" || tag == "SUP") {
    // Size comes from the default, not the current size: 12 points gives 8, 10 gives lround(6.67)
    // = 7; SUP keeps offsetFactor 0.
    state.size = static_cast<int>(std::lround(defaults.size / 1.5));
    state.offsetFactor = tag == "SUB" ? 1 : 0;
    return true;
  }
  if (tag == "/SUB" || tag == "/SUP") {
    state.size = defaults.size;
    state.offsetFactor = 0;
    return true;
  }
  if (tag == "/FONT") {
    // There is no stack: any /FONT returns to the default colour, however many colours were
    // opened.
    state.color = defaults.color;
    return true;
  }
  int32_t color = 0;
  if (ParseFontColor(tag, color)) {
    state.color = color;
    return true;
  }
  // False leaves the tag to ParseTags, which then keeps it as text.
  return false;
}

}  // namespace

std::span<const TqdrNamedColor> NamedColors() {
  return kColors;
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out += core::Utf8Next(s, i);
  return out;
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) core::AppendUtf8(out, c);
  return out;
}

// With "x<b>y" and tags allowed, chars becomes "xy", its states default then bold, and sourcePos
// {0, 4}.
void ParseTags(const std::u32string& line, bool allowTags, const TqdrHTMLTag& defaults,
               std::u32string& chars, std::vector<TqdrHTMLTag>& states,
               std::vector<uint32_t>* sourcePos) {
  chars.clear();
  states.clear();
  if (sourcePos) sourcePos->clear();
  TqdrHTMLTag state = defaults;
  state.isDefault = true;
  for (size_t i = 0; i < line.size(); ++i) {
    if (allowTags && line[i] == '<') {
      // The first '>' after the '<' closes it; a '<' with no '>' after it is kept as text.
      size_t close = line.find(U'>', i + 1);
      if (close != std::u32string::npos) {
        std::string tag = Trim(UpperAscii(line.substr(i + 1, close - i - 1)));
        if (ApplyTag(tag, defaults, state)) {
          // isDefault is recomputed after each tag, since operator== ignores it: "<b></b>" gives
          // back a default state.
          state.isDefault = state == defaults;
          i = close;
          continue;
        }
      }
    }
    chars += line[i];
    states.push_back(state);
    if (sourcePos) sourcePos->push_back(static_cast<uint32_t>(i));
  }
}

// Only bold, italic, underline and colour are written; strike-out, size and offset are not.
std::string TagsForState(const TqdrHTMLTag& state, const TqdrHTMLTag& defaults) {
  std::string out;
  if (state.style & TqdrHTMLTag::Bold) out += "<b>";
  if (state.style & TqdrHTMLTag::Italic) out += "<i>";
  if (state.style & TqdrHTMLTag::Underline) out += "<u>";
  if (state.color != defaults.color) {
    char buf[32];
    // TColor keeps red in the low byte, so 0x0000FF is written as #FF0000.
    std::snprintf(buf, sizeof buf, "<font color=#%02X%02X%02X>", state.color & 0xFF,
                  (state.color >> 8) & 0xFF, (state.color >> 16) & 0xFF);
    out += buf;
  }
  return out;
}

}  // namespace report
