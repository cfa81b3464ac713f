// The font dialog as the designer uses it: OK applies only what the user
// changed in the dialog (face, size, each style bit), so a face the dialog
// cannot show (宋体 stands for a substitute) survives a change of size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace report {
class TqdrFont;
}

namespace designer {

struct TqdrFontChoice {
  std::optional<std::string> name;
  std::optional<int> size;             // points
  uint32_t styleOn = 0, styleOff = 0;  // font_style bits set and cleared
  bool Empty() const { return !name && !size && styleOn == 0 && styleOff == 0; }
};

// Opens the font dialog on `font`; false when cancelled. `choice` holds what
// differs from what the dialog showed when it opened.
bool AskFont(QWidget* parent, const report::TqdrFont& font, TqdrFontChoice& choice);
// Applies a choice: the face, size and style bits it names, nothing else.
void ApplyFontChoice(report::TqdrFont& font, const TqdrFontChoice& choice);

}  // namespace designer
