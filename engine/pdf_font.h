// TqdrPdfFont: one font face embedded in a PDF as a CID-keyed TrueType
// subset. Pages refer to glyphs by their index in the whole face (CID =
// glyph index, Identity-H); the face's tables come from Qt's raw font and
// HarfBuzz's subsetter keeps only the glyphs used, at their indexes. The
// characters each glyph stood for become the ToUnicode map.
#pragma once

#include <QRawFont>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct hb_face_t;
struct hb_font_t;

namespace engine {

class TqdrPdfFont {
 public:
  TqdrPdfFont(const QRawFont& font, int index);
  ~TqdrPdfFont();
  TqdrPdfFont(const TqdrPdfFont&) = delete;
  TqdrPdfFont& operator=(const TqdrPdfFont&) = delete;

  int Index() const { return index_; }  // the /F<index> resource name
  // Whether a raw font is this face (at any size).
  bool Matches(const QRawFont& font) const;
  // Bold or italic asked for that the face does not have: drawn by stroking
  // and slanting, as Qt does.
  bool SyntheticBold(const QRawFont& font) const;
  bool SyntheticItalic(const QRawFont& font) const;
  // Advance of a glyph in thousandths of the font size; safe on any thread.
  int Advance(uint32_t glyph);
  // Records that a glyph stands for a character (the first one wins). Not
  // thread-safe: workers hand their glyphs over as TqdrPdfGlyphUse.
  void Use(uint32_t glyph, char32_t c) {
    if (glyph < used_.size() && !used_[glyph]) Mark(glyph, c);
  }
  size_t GlyphCount() const { return used_.size(); }
  size_t Used() const { return glyphs_.size(); }
  // Whether the face has TrueType outlines to embed; others (CFF faces) are
  // drawn as paths.
  bool Embeddable() const { return embeddable_; }

  // The Type0 font dictionary and its parts. `newObject` hands out object numbers.
  struct Objects {
    std::string type0, cidFont, descriptor, toUnicode, fontFile;  // dictionaries / stream data
    size_t fontFileLength = 0;                                    // uncompressed
  };
  // Subsets the face; raises core::Error when the subsetter fails.
  void Build(int cidFontId, int descriptorId, int toUnicodeId, int fontFileId, Objects& out);

 private:
  void Mark(uint32_t glyph, char32_t c);
  std::string BaseName() const;

  QRawFont raw_;
  std::string sfnt_;  // the face's tables, read by HarfBuzz in place
  int index_;
  QString family_, styleName_;
  int faceWeight_ = 400;
  bool faceItalic_ = false;
  bool embeddable_ = false;
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
  unsigned upem_ = 1000;
  std::vector<bool> used_;
  std::vector<uint32_t> glyphs_;  // used glyphs in first-use order
  std::unordered_map<uint32_t, char32_t> unicode_;
  // Cache, -1 unknown; pages drawn on several workers share it.
  std::unique_ptr<std::atomic<int>[]> advances_;
  size_t advanceCount_ = 0;
};

}  // namespace engine
