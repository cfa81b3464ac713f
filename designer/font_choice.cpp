// The designer's font dialog (see font_choice.h).
#include "designer/font_choice.h"

#include <QFontDialog>
#include <QFontInfo>

#include "report/font.h"
#include "report/types.h"

namespace designer {

bool AskFont(QWidget* parent, const report::TqdrFont& font, TqdrFontChoice& choice) {
  // Resetting first leaves `choice` empty when the dialog is cancelled.
  choice = {};
  const QFont initial = font.ToQFont();
  QFontDialog dialog(initial, parent);
  dialog.setObjectName("fontDialog");
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  // What the dialog shows may differ from the template's font: a substituted
  // face is not in its list. Changes are measured against what it showed.
  const QFont shown = dialog.currentFont();
  if (dialog.exec() != QDialog::Accepted) return false;
  const QFont chosen = dialog.selectedFont();
  // The family the system actually matched for the template's font, which can differ from the name
  // the template asks for.
  const QString resolved = QFontInfo(initial).family();
  // The face is recorded only when it differs from what was shown, from the matched family and
  // from the template's name, so accepting the dialog unchanged never writes a substitute back.
  if (chosen.family() != shown.family() && chosen.family() != resolved &&
      chosen.family() != initial.family())
    choice.name = chosen.family().toStdString();
  // pointSize() is -1 for a pixel-sized font, hence the > 0 test.
  if (chosen.pointSize() > 0 && chosen.pointSize() != shown.pointSize() &&
      chosen.pointSize() != font.Size())
    choice.size = chosen.pointSize();
  const struct {
    bool was, now;
    uint32_t bit;
  } bits[] = {{shown.bold(), chosen.bold(), report::font_style::fsBold},
              {shown.italic(), chosen.italic(), report::font_style::fsItalic},
              {shown.underline(), chosen.underline(), report::font_style::fsUnderline},
              {shown.strikeOut(), chosen.strikeOut(), report::font_style::fsStrikeOut}};
  // Only bits whose state changed are recorded, on into styleOn and off into styleOff; untouched
  // bits stay out of both masks.
  for (const auto& b : bits) {
    if (b.was == b.now) continue;
    if (b.now)
      choice.styleOn |= b.bit;
    else
      choice.styleOff |= b.bit;
  }
  return true;
}

void ApplyFontChoice(report::TqdrFont& font, const TqdrFontChoice& choice) {
  if (choice.name) font.SetName(*choice.name);
  if (choice.size) font.SetSize(*choice.size);
  // Example: style Bold|Italic, styleOn Underline, styleOff Italic gives Bold|Underline.
  if (choice.styleOn || choice.styleOff)
    font.SetStyle((font.Style() | choice.styleOn) & ~choice.styleOff);
}

}  // namespace designer
