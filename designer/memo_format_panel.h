// The memo editor's format page: the display format (kind and format text
// from lists of the usual ones, or typed), the decimal separator and
// HideZeros, with a live example of a formatted value; the highlight
// condition with its font and colour, shown on a sample.
#pragma once

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace report {
class TqdrCustomMemoView;
class TqdrFormat;
class TqdrHighlight;
}  // namespace report

namespace designer {

class TqdrMemoFormatPanel : public QWidget {
 public:
  // Starts from the memo's settings.
  explicit TqdrMemoFormatPanel(const report::TqdrCustomMemoView& memo, QWidget* parent = nullptr);
  ~TqdrMemoFormatPanel() override;

  const report::TqdrFormat& Format() const { return *format_; }
  bool HideZeros() const;
  const report::TqdrHighlight& Highlight() const { return *highlight_; }
  // Puts the settings into a memo (as one edit's part).
  void ApplyTo(report::TqdrCustomMemoView& memo) const;

  QComboBox* Kind() const { return kind_; }
  QComboBox* FormatText() const { return formatStr_; }
  QLineEdit* DecimalSeparator() const { return separator_; }
  QCheckBox* HideZerosBox() const { return hideZeros_; }
  // "1234.5678 → 1,234.57; 0 → 0": sample values in the chosen format.
  QLabel* Example() const { return example_; }
  QLineEdit* Condition() const { return condition_; }
  QLabel* HighlightSample() const { return highlightSample_; }
  // Sets the highlight's font (the font button asks for one).
  void SetHighlightFont(const QFont& font, int color);

 private:
  void FillFormats();
  void Update();

  std::unique_ptr<report::TqdrFormat> format_;
  std::unique_ptr<report::TqdrHighlight> highlight_;
  QComboBox* kind_;
  QComboBox* formatStr_;
  QLineEdit* separator_;
  QCheckBox* hideZeros_;
  QLabel* example_;
  QLineEdit* condition_;
  QLabel* highlightSample_;
};

}  // namespace designer
