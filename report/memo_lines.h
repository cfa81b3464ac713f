// A memo's laid-out lines kept with the inputs they were laid out from, so
// that drawing the same state again (preview repaints, drawing after
// CalcHeight, the copies of one store prototype on every page) reuses them
// instead of laying the text out again. Whether they still fit is decided in
// report/memo_text.cpp by comparing every input of the layout; the lines
// themselves never change once made, so threads may share them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/text_layout.h"

namespace report {

// Everything a memo's layout depends on besides the text itself.
struct TqdrMemoLayoutKey {
  uint64_t textStamp = 0;  // TqdrStringList::Stamp of the lines laid out
  int totalPages = 0;      // put into "[TOTALPAGES#]" (a minimal int: left as it stands)
  std::string fontName;
  int fontSize = 0;
  uint8_t fontStyle = 0;
  int32_t fontColor = 0;
  bool wordWrap = true;
  bool allowTags = false;
  int rotation = 0;
  double charSpacing = 0, paragraphGap = 0;  // line spacing moves lines only when drawn
  double width = 0, height = 0;              // the bounds at scale 1, pixels
};

struct TqdrMemoLines {
  TqdrMemoLayoutKey key;
  // The memo's lines as laid out, before the page count went in: copies of
  // one prototype have stamps of their own, so they compare the text.
  std::vector<std::string> source;
  bool hasTotalPages = false;  // the text holds "[TOTALPAGES#]"
  std::vector<TqdrLayoutLine> lines;
  double lineHeightPixels = 0;
};

// The lines last laid out by any copy of one prototype, offered to the next
// copy; copies are drawn on several threads at once.
class TqdrMemoLinesSlot {
 public:
  std::shared_ptr<const TqdrMemoLines> Load() const {
    return lines_.load(std::memory_order_acquire);
  }
  void Store(std::shared_ptr<const TqdrMemoLines> lines) {
    lines_.store(std::move(lines), std::memory_order_release);
  }

 private:
  std::atomic<std::shared_ptr<const TqdrMemoLines>> lines_;
};

}  // namespace report
