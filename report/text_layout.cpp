// Wrapping memo lines at the reference resolution.
#include "report/text_layout.h"

#include <algorithm>
#include <cstddef>

namespace report {
namespace {

bool IsBreakOpportunity(char32_t c) {
  // Blanks and every non-ASCII character allow a break, so text without blanks, such as CJK, can
  // wrap between any two such characters.
  return c == ' ' || c >= 128;
}

}  // namespace

void TqdrTextLayout::SetOptions(bool wordWrap, bool allowTags, int rotation) {
  wordWrap_ = wordWrap;
  allowTags_ = allowTags;
  // Brought into 0..359 whatever the sign: -90 gives 270, and 450 gives 90.
  rotation_ = ((rotation % 360) + 360) % 360;
}

void TqdrTextLayout::SetGaps(double lineSpacing, double charSpacing, double paragraphGap) {
  lineSpacing_ = lineSpacing;
  charSpacing_ = charSpacing;
  paragraphGap_ = paragraphGap;
}

void TqdrTextLayout::SetBounds(double width, double height) {
  width_ = width;
  height_ = height;
}

void TqdrTextLayout::SetLayoutText(const std::vector<std::string>& lines) {
  BeginLayout();
  for (const std::string& line : lines) AddSourceLine(line);
}

void TqdrTextLayout::BeginLayout() {
  plainText_.clear();
  lines_.clear();
  sources_.clear();
}

void TqdrTextLayout::AddSourceLine(const std::string& line) {
  // An empty source line is laid out as one blank, so it still yields a wrapped line.
  WrapLine(DecodeUtf8(line.empty() ? " " : line));
}

double TqdrTextLayout::WrapWidth() const {
  return Turned() ? height_ : width_;
}

void TqdrTextLayout::AddLine(const std::u32string& chars, const std::vector<TqdrHTMLTag>& states,
                             size_t from, size_t to, const std::vector<double>& cum, int flags) {
  TqdrLayoutLine line;
  line.text = chars.substr(from, to - from);
  line.states.assign(states.begin() + static_cast<ptrdiff_t>(from),
                     states.begin() + static_cast<ptrdiff_t>(to));
  line.flags = flags;
  line.width = cum[to] - cum[from];
  line.advances.assign(advances_.begin() + static_cast<ptrdiff_t>(from),
                       advances_.begin() + static_cast<ptrdiff_t>(to));
  line.paragraph = sources_.size() - 1;
  // sourcePos_ maps a plain character's index to its code point index in the source line. A line
  // starting past the last mapped character starts at the source's end.
  line.sourceStart = from < sourcePos_.size() ? sourcePos_[from] : sources_.back().size();
  lines_.push_back(std::move(line));
}

void TqdrTextLayout::WrapLine(const std::u32string& source) {
  std::u32string chars;
  std::vector<TqdrHTMLTag> states;
  sources_.push_back(source);
  ParseTags(source, allowTags_, defaults_, chars, states, &sourcePos_);
  plainText_ += EncodeUtf8(chars);
  plainText_ += '\n';

  const double spacing = charSpacing_ * kReferenceRatio;
  cum_.assign(chars.size() + 1, 0.0);
  advances_.resize(chars.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    const double advance = measure_->Advance(chars[i], states[i]);
    cum_[i + 1] = cum_[i] + advance + spacing;
    advances_[i] = advance + spacing;
  }

  const double layoutWidth = WrapWidth() * kReferenceRatio;
  // The first wrapped line of a paragraph is shorter by the paragraph gap. At a width of 100
  // pixels and a gap of 10, lines wrap at 625 reference units and the first line at 562.5.
  const double firstWidth = (WrapWidth() - paragraphGap_) * kReferenceRatio;
  const size_t n = chars.size();
  const size_t firstIndex = lines_.size();
  // There is no wrapping when the line has at most one character, word wrap is off or the line
  // fits the first width: it becomes one line carrying both paragraph flags.
  if (n <= 1 || !wordWrap_ || cum_[n] <= firstWidth) {
    AddLine(chars, states, 0, n, cum_,
            TqdrLayoutLine::FirstOfParagraph | TqdrLayoutLine::LastOfParagraph);
    return;
  }
  size_t s = 0;
  size_t b = 0;
  bool haveBreak = false;
  // Tracks b, the last break opportunity since line start s, and cuts the line there when s..k
  // overflows the current width. With advances of 100 and a first width of 350, "ab cd" overflows
  // at d (400), is cut at the blank into "ab", and resumes at c to give "cd".
  for (size_t k = 0; k < n; ++k) {
    // An opportunity at the line's first character would give an empty line.
    if (k > s && IsBreakOpportunity(chars[k])) {
      b = k;
      haveBreak = true;
    }
    const double lineWidth = lines_.size() == firstIndex ? firstWidth : layoutWidth;
    if (cum_[k + 1] - cum_[s] <= lineWidth) continue;
    size_t end, next;
    if (!haveBreak) {
      end = k == s ? k + 1 : k;  // a character that alone does not fit gets its own line
      next = end;
    } else if (chars[b] == ' ') {
      end = b;  // the blank ends the line and is not printed
      next = b + 1;
    } else {
      end = b;  // a wide character begins the next line
      next = b;
    }
    AddLine(chars, states, s, end, cum_, 0);
    s = next;
    haveBreak = false;
    if (s >= n) break;
    k = s - 1;  // s >= 1 here; the loop's ++k resumes at s
  }
  // Adds what remains, and adds one line even if none was cut. A blank that ended the text leaves
  // s at n, so no empty line follows it.
  if (s < n || lines_.size() == firstIndex) AddLine(chars, states, s, n, cum_, 0);
  lines_[firstIndex].flags |= TqdrLayoutLine::FirstOfParagraph;
  lines_.back().flags |= TqdrLayoutLine::LastOfParagraph;
}

std::string TqdrTextLayout::SourceLineFrom(size_t line) const {
  if (line >= lines_.size()) return std::string();
  const TqdrLayoutLine& first = lines_[line];
  std::string out;
  // The tags that restore the first character's state lead the text, so the moved text prints as
  // it did before.
  if (allowTags_ && !first.states.empty()) out = TagsForState(first.states[0], defaults_);
  out += EncodeUtf8(std::u32string_view(sources_[first.paragraph]).substr(first.sourceStart));
  return out;
}

std::vector<std::string> TqdrTextLayout::SourceLinesBefore(size_t line) const {
  std::vector<std::string> out;
  if (line >= lines_.size()) {
    for (const std::u32string& s : sources_) out.push_back(EncodeUtf8(s));
    return out;
  }
  const TqdrLayoutLine& cut = lines_[line];
  for (size_t p = 0; p < cut.paragraph; ++p) out.push_back(EncodeUtf8(sources_[p]));
  // A cut line that starts its paragraph adds nothing of that paragraph.
  if (cut.sourceStart > 0) {
    std::u32string head = sources_[cut.paragraph].substr(0, cut.sourceStart);
    while (!head.empty() && head.back() == ' ') head.pop_back();  // the blank at the break
    out.push_back(EncodeUtf8(head));
  }
  return out;
}

std::vector<TqdrLayoutLine> TqdrTextLayout::TakeLines() {
  std::vector<TqdrLayoutLine> lines = std::move(lines_);
  // Cleared explicitly because a moved-from vector is only valid, not guaranteed empty.
  lines_.clear();
  return lines;
}

double LinesHeight(const std::vector<TqdrLayoutLine>& lines, double lineHeightPixels,
                   double lineSpacing) {
  if (lines.empty()) return 0;
  // Spacing is counted after every line, the last one too: 3 lines of 16 pixels with spacing 2
  // give 54.
  return static_cast<double>(lines.size()) * (lineHeightPixels + lineSpacing);
}

double LinesWidth(const std::vector<TqdrLayoutLine>& lines, double paragraphGap) {
  double widest = 0;
  for (const TqdrLayoutLine& line : lines) {
    double w = line.width;
    // Widths are in reference units and the gap is in pixels, so the gap is scaled first. A
    // 625-unit first line with a gap of 10 gives 687.5 units, or 110 pixels.
    if (line.flags & TqdrLayoutLine::FirstOfParagraph) w += paragraphGap * kReferenceRatio;
    widest = std::max(widest, w);
  }
  return widest / kReferenceRatio;
}

double TqdrTextLayout::CalcHeight() const {
  return LinesHeight(lines_, LineHeightPixels(), lineSpacing_);
}

double TqdrTextLayout::CalcWidth() const {
  return LinesWidth(lines_, paragraphGap_);
}

}  // namespace report
