// Embedded font faces: an sfnt rebuilt from the face's tables, subset by
// HarfBuzz with the glyph indexes kept.
#include "engine/pdf_font.h"

#include <fontconfig/fontconfig.h>
#include <hb-subset.h>
#include <hb.h>

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/error.h"
#include "engine/pdf_document.h"

namespace engine {
namespace {

// The tables a PDF viewer needs from a TrueType face; bitmaps, layout and
// hinting tables stay behind.
constexpr const char* kTables[] = {"OS/2", "cmap", "cvt ", "fpgm", "glyf", "head", "hhea",
                                   "hmtx", "loca", "maxp", "name", "post", "prep"};

// Compares the tag against each of the 13 names in kTables; the length 4 matters for "cvt ", whose
// trailing space is part of the tag.
bool Embedded(hb_tag_t tag) {
  for (const char* t : kTables)
    if (hb_tag_from_string(t, 4) == tag) return true;
  return false;
}

// Tells the subsetter to leave out every table of the face but kTables. Not
// only smaller: the subsetter gives up on a table whose subset would exceed
// 16 times its original size, which a tiny layout table does once the glyphs
// kept at their indexes break its few glyph ranges into many (the 102-byte
// GDEF of the Ming face fails at about 825 scattered glyphs).
void DropOtherTables(hb_face_t* face, hb_subset_input_t* input) {
  // The drop set belongs to `input`: tags added to it are left out when hb_subset_or_fail builds
  // the subset.
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  hb_tag_t tags[64];
  // Reads the tag list 64 at a time; on return `count` holds how many tags were copied, so a short
  // batch means the end. A face with exactly 64 tags takes one more call that returns 0.
  for (unsigned start = 0;;) {
    unsigned count = 64;
    hb_face_get_table_tags(face, start, &count, tags);
    for (unsigned i = 0; i < count; ++i)
      if (!Embedded(tags[i])) hb_set_add(drop, tags[i]);
    if (count < 64) break;
    start += count;
  }
}

uint16_t U16(const QByteArray& t, int at) {
  // Reads big-endian and returns 0 past the table's end, so a table that is too short or missing
  // gives zero fields instead of reading out of bounds. For example, the bytes 01 90 give 400.
  if (at + 2 > t.size()) return 0;
  return static_cast<uint16_t>((static_cast<uint8_t>(t[at]) << 8) |
                               static_cast<uint8_t>(t[at + 1]));
}
int16_t S16(const QByteArray& t, int at) {
  // The same two bytes taken as signed: 0xFFFF gives -1, as the font's signed metrics need.
  return static_cast<int16_t>(U16(t, at));
}

void Put16(std::string& s, uint32_t v) {
  // Big-endian, high byte first; only the low 16 bits of v are written.
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v >> 16);
  Put16(s, v & 0xFFFF);
}

uint32_t Checksum(const QByteArray& t) {
  // Sums the table as big-endian 32-bit words and wraps modulo 2^32. The last word is zero-padded:
  // the 5 bytes 01 02 03 04 05 sum to 0x01020304 + 0x05000000.
  uint32_t sum = 0;
  for (qsizetype i = 0; i < t.size(); i += 4) {
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k)
      word = (word << 8) | (i + k < t.size() ? static_cast<uint8_t>(t[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

// An sfnt file holding the tables of kTables the face has (tags sorted, as
// the directory wants them).
std::string SfntOf(const QRawFont& font) {
  // Collected in kTables order, which is already sorted byte-wise ("OS/2" sorts before the
  // lowercase tags), so the directory comes out sorted without a sort.
  std::vector<std::pair<std::string, QByteArray>> tables;
  for (const char* tag : kTables) {
    QByteArray data = font.fontTable(tag);
    if (!data.isEmpty()) tables.emplace_back(tag, std::move(data));
  }
  const uint16_t n = static_cast<uint16_t>(tables.size());
  // power is the largest power of two not above n. With 13 tables that gives power 8 and log2 3,
  // so searchRange is 128 and rangeShift is 208 - 128 = 80.
  uint16_t power = 1, log2 = 0;
  while (power * 2 <= n) {
    power *= 2;
    ++log2;
  }
  std::string out;
  // The version 0x00010000 marks a face with TrueType outlines.
  Put32(out, 0x00010000);
  Put16(out, n);
  Put16(out, power * 16);
  Put16(out, log2);
  Put16(out, n * 16 - power * 16);
  // Table data starts after the 12-byte header and one 16-byte record per table, so 13 tables
  // start at 220. Each offset then advances by the previous length rounded up to 4: a 54-byte
  // table takes 56.
  uint32_t offset = 12 + 16u * n;
  for (const auto& [tag, data] : tables) {
    out += tag;
    Put32(out, Checksum(data));
    Put32(out, offset);
    Put32(out, static_cast<uint32_t>(data.size()));
    offset += (static_cast<uint32_t>(data.size()) + 3) & ~3u;
  }
  for (const auto& [tag, data] : tables) {
    out.append(data.constData(), static_cast<size_t>(data.size()));
    // Pads each table to a multiple of 4 so that the next one starts at the offset written into
    // the directory.
    out.append((4 - data.size() % 4) % 4, '\0');
  }
  return out;
}

// The face's font file, mapped, when fontconfig finds the file Qt took it
// from (same 'head' table); null otherwise. HarfBuzz then reads the file in
// place instead of a copy of its tables.
hb_face_t* FaceFromFile(const QRawFont& font) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  const QByteArray family = font.familyName().toUtf8(), style = font.styleName().toUtf8();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
  if (!style.isEmpty())
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.constData()));
  // fontconfig wants the config and default substitutions applied to a pattern before FcFontMatch,
  // or the match ignores the user's configuration.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return nullptr;
  hb_face_t* face = nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  // FC_INDEX picks the face inside a collection file; without both the path and the index no face
  // is made.
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
    if (hb_blob_t* blob = hb_blob_create_from_file_or_fail(reinterpret_cast<const char*>(file))) {
      face = hb_face_create(blob, static_cast<unsigned>(index));
      hb_blob_destroy(blob);
    }
  }
  FcPatternDestroy(match);
  if (!face) return nullptr;
  // Compares the whole 'head' table, so a file with the same family name but different font data
  // is rejected and the copy from Qt's tables is used instead.
  hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned length = 0;
  const char* data = hb_blob_get_data(head, &length);
  const QByteArray expected = font.fontTable("head");
  // A face without a 'head' table never counts as the same, because its length is 0.
  const bool same = length > 0 && expected == QByteArray(data, static_cast<qsizetype>(length));
  hb_blob_destroy(head);
  if (!same) {
    hb_face_destroy(face);
    return nullptr;
  }
  return face;
}

// A PDF name token of plain letters and digits.
QString NameToken(const QString& s) {
  QString out;
  // Keeps only ASCII letters, digits and '-': "AR PL UMing CN" becomes "ARPLUMingCN".
  for (QChar c : s)
    if (c.unicode() < 128 && (c.isLetterOrNumber() || c == '-')) out += c;
  return out;
}

void AppendHex4(std::string& out, uint32_t v) {
  static const char kHex[] = "0123456789ABCDEF";
  // Four hex digits, high nibble first; only the low 16 bits of v appear.
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 15];
}

// UTF-16 hex of one character.
void AppendUtf16Hex(std::string& out, char32_t c) {
  // Characters above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which gives
  // D83D followed by DE00.
  if (c >= 0x10000) {
    c -= 0x10000;
    AppendHex4(out, 0xD800 + (c >> 10));
    AppendHex4(out, 0xDC00 + (c & 0x3FF));
  } else {
    AppendHex4(out, c);
  }
}

}  // namespace

TqdrPdfFont::TqdrPdfFont(const QRawFont& font, int index)
    : raw_(font), index_(index), family_(font.familyName()), styleName_(font.styleName()) {
  // The face prefers the mapped file. The fallback blob is READONLY over sfnt_'s bytes without a
  // copy, so sfnt_ must stay unchanged for as long as face_ lives.
  face_ = FaceFromFile(font);
  if (!face_) {
    sfnt_ = SfntOf(font);
    hb_blob_t* blob = hb_blob_create_or_fail(sfnt_.data(), static_cast<unsigned>(sfnt_.size()),
                                             HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    if (!blob) core::ThrowOutOfMemory();
    face_ = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
  }
  font_ = hb_font_create(face_);
  // upem is at least 1, so the divisions in Advance and in Build's scaling never divide by zero.
  upem_ = std::max(1u, hb_face_get_upem(face_));
  const unsigned glyphs = hb_face_get_glyph_count(face_);
  used_.assign(glyphs, false);
  advanceCount_ = glyphs;
  // One cached advance per glyph; -1 means it has not been computed yet. Relaxed atomics are
  // enough because any worker computes the same value.
  advances_ = std::make_unique<std::atomic<int>[]>(glyphs);
  for (size_t i = 0; i < glyphs; ++i) advances_[i].store(-1, std::memory_order_relaxed);
  hb_blob_t* glyf = hb_face_reference_table(face_, HB_TAG('g', 'l', 'y', 'f'));
  // Only faces with TrueType outlines (a non-empty 'glyf') can be embedded; a face with CFF
  // outlines has no 'glyf'.
  embeddable_ = glyphs > 0 && hb_blob_get_length(glyf) > 0;
  hb_blob_destroy(glyf);
  const QByteArray os2 = font.fontTable("OS/2");
  // usWeightClass sits at byte 4 and bit 0 of fsSelection (italic) at byte 62. A shorter OS/2
  // table leaves the defaults in place.
  if (os2.size() >= 64) {
    faceWeight_ = U16(os2, 4);
    faceItalic_ = U16(os2, 62) & 1;
  }
}

TqdrPdfFont::~TqdrPdfFont() {
  hb_font_destroy(font_);
  hb_face_destroy(face_);
}

bool TqdrPdfFont::Matches(const QRawFont& font) const {
  // Qt's font fallback names a face in its own spelling ("arplumingcn" for "AR PL UMing CN").
  return NameToken(font.familyName()).compare(NameToken(family_), Qt::CaseInsensitive) == 0 &&
         font.styleName().compare(styleName_, Qt::CaseInsensitive) == 0;
}

bool TqdrPdfFont::SyntheticBold(const QRawFont& font) const {
  // Bold is faked only when the requested weight is bold but the face is lighter: Qt weight 700 on
  // a face of weight 400 gives true.
  return font.weight() >= 600 && faceWeight_ < 600;
}

bool TqdrPdfFont::SyntheticItalic(const QRawFont& font) const {
  return font.style() != QFont::StyleNormal && !faceItalic_;
}

int TqdrPdfFont::Advance(uint32_t glyph) {
  // A glyph index beyond the face's count has width 0 rather than indexing past the cache.
  if (glyph >= advanceCount_) return 0;
  std::atomic<int>& cached = advances_[glyph];
  int a = cached.load(std::memory_order_relaxed);
  if (a < 0) {
    // Two workers may both compute it: the same value either way.
    a = static_cast<int>(std::lround(hb_font_get_glyph_h_advance(font_, glyph) * 1000.0 / upem_));
    cached.store(a, std::memory_order_relaxed);
  }
  return a;
}

void TqdrPdfFont::Mark(uint32_t glyph, char32_t c) {
  used_[glyph] = true;
  glyphs_.push_back(glyph);
  unicode_.emplace(glyph, c);
}

std::string TqdrPdfFont::BaseName() const {
  std::string name = NameToken(family_).toStdString();
  const std::string style = NameToken(styleName_).toStdString();
  // "Regular" adds no suffix; "DejaVu Sans" in Bold gives "DejaVuSans-Bold". A name with no usable
  // characters falls back to Font plus the index.
  if (!style.empty() && style != "Regular") name += "-" + style;
  if (name.empty()) name = "Font" + std::to_string(index_);
  // The subset tag: six capitals from the glyphs kept, so different subsets differ.
  uint64_t h = 1469598103934665603ull;
  std::vector<uint32_t> sorted = glyphs_;
  std::sort(sorted.begin(), sorted.end());
  // A 64-bit multiplicative hash over the sorted glyph indexes, mixed with the font index. It is
  // then written as six base-26 letters, least significant first.
  for (uint32_t g : sorted) h = (h ^ g) * 1099511628211ull;
  h ^= static_cast<uint64_t>(index_) * 0x9E3779B97F4A7C15ull;
  std::string tag;
  for (int i = 0; i < 6; ++i, h /= 26) tag += static_cast<char>('A' + h % 26);
  return tag + "+" + name;
}

void TqdrPdfFont::Build(int cidFontId, int descriptorId, int toUnicodeId, int fontFileId,
                        Objects& out) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) core::ThrowOutOfMemory();
  hb_set_t* keep = hb_subset_input_glyph_set(input);
  // Glyph 0 is always kept, as the face's missing-glyph glyph.
  hb_set_add(keep, 0);
  for (uint32_t g : glyphs_) hb_set_add(keep, g);
  DropOtherTables(face_, input);
  // RETAIN_GIDS keeps every glyph at its index, so the two-byte codes in the content streams
  // (Identity-H with an Identity CIDToGIDMap) still name the right glyphs. NO_HINTING drops the
  // hinting instructions.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
  hb_face_t* subset = hb_subset_or_fail(face_, input);
  hb_subset_input_destroy(input);
  if (!subset) throw core::Error("Cannot embed the font " + family_.toStdString());
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  out.fontFile.assign(data, length);
  out.fontFileLength = length;
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  // An empty subset counts as a failure, like a null one.
  if (out.fontFile.empty()) throw core::Error("Cannot embed the font " + family_.toStdString());

  const std::string name = "/" + BaseName();
  const QByteArray head = raw_.fontTable("head"), hhea = raw_.fontTable("hhea");
  const QByteArray os2 = raw_.fontTable("OS/2");
  // Metrics are scaled to 1000 per em, as in Advance.
  auto scaled = [this](int v) { return std::to_string(std::lround(v * 1000.0 / upem_)); };
  // The hhea ascender and descender sit at bytes 4 and 6; the head bounding box sits at bytes 36
  // to 42.
  const int ascent = S16(hhea, 4), descent = S16(hhea, 6);
  // sCapHeight exists only from OS/2 version 2 on, at byte 88; otherwise the ascent stands in for
  // it.
  const int capHeight = os2.size() >= 90 && U16(os2, 0) >= 2 ? S16(os2, 88) : ascent;
  // Flag 4 marks a symbolic font, and 68 adds the italic bit (64).
  out.descriptor = "<< /Type /FontDescriptor /FontName " + name + " /Flags " +
                   std::string(faceItalic_ ? "68" : "4") + " /FontBBox [" + scaled(S16(head, 36)) +
                   " " + scaled(S16(head, 38)) + " " + scaled(S16(head, 40)) + " " +
                   scaled(S16(head, 42)) + "] /ItalicAngle 0 /Ascent " + scaled(ascent) +
                   " /Descent " + scaled(descent) + " /CapHeight " + scaled(capHeight) +
                   " /StemV 80 /FontFile2 " + std::to_string(fontFileId) + " 0 R >>";

  // Widths of the used glyphs, runs of consecutive indexes grouped.
  std::vector<uint32_t> sorted = glyphs_;
  std::sort(sorted.begin(), sorted.end());
  std::string widths = "[";
  // Consecutive indexes share one run: the glyphs 3 4 5 9 give [3 [w3 w4 w5] 9 [w9]].
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    widths += std::to_string(sorted[i]) + " [";
    for (; j < sorted.size() && sorted[j] == sorted[i] + (j - i); ++j) {
      if (j > i) widths += ' ';
      widths += std::to_string(Advance(sorted[j]));
    }
    widths += "]";
    i = j;
  }
  widths += "]";
  out.cidFont = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
                " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                " /FontDescriptor " +
                std::to_string(descriptorId) + " 0 R /DW 1000 /W " + widths +
                " /CIDToGIDMap /Identity >>";
  out.type0 = "<< /Type /Font /Subtype /Type0 /BaseFont " + name +
              " /Encoding /Identity-H /DescendantFonts [" + std::to_string(cidFontId) +
              " 0 R] /ToUnicode " + std::to_string(toUnicodeId) + " 0 R >>";

  std::string& cmap = out.toUnicode;
  cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // Entries are written in blocks of at most 100, the limit of one beginbfchar block in a CMap.
  for (size_t i = 0; i < sorted.size(); i += 100) {
    const size_t end = std::min(sorted.size(), i + 100);
    cmap += std::to_string(end - i) + " beginbfchar\n";
    for (size_t k = i; k < end; ++k) {
      cmap += '<';
      AppendHex4(cmap, sorted[k]);
      cmap += "> <";
      // Maps each glyph code to the character recorded for it by Mark, as UTF-16.
      AppendUtf16Hex(cmap, unicode_[sorted[k]]);
      cmap += ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

}  // namespace engine
