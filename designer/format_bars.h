// The formatting toolbars: font face and size, bold, italic and underline,
// text and fill colour, horizontal and vertical alignment, frame lines and
// frame width. Each control changes the selected objects that have the
// property, as one undoable change; the controls show the first one's values.
#pragma once

#include <QColor>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "core/variant.h"

class QAction;
class QComboBox;
class QMainWindow;
class QToolBar;

namespace report {
class TqdrComponent;
}

namespace designer {

class TqdrDesignDocument;
struct TqdrPropertyRef;

class TqdrFormatBars : public QObject {
 public:
  // Adds the toolbars to `window`; the actions and combo boxes are named
  // fmt... ("fmtBold", "fmtFontName", "fmtFrameAll") for finding them.
  TqdrFormatBars(TqdrDesignDocument& doc, QMainWindow* window);

  // Shows the selection's values (the controls are off without a view).
  void Refresh();
  // Sets `path` on every selected object that has it; false when refused.
  bool Apply(const std::string& path, const core::Variant& value);
  // Sets or clears style bits of Font.Style, or frame lines of Frame.Typ,
  // keeping the other bits of each object.
  bool ApplyBits(const std::string& path, uint32_t bits, bool on);

  QComboBox* FontName() const { return fontName_; }
  QComboBox* FontSize() const { return fontSize_; }
  QComboBox* FrameWidth() const { return frameWidth_; }

  std::function<void(const std::string&)> OnError;
  // Asks for a colour (invalid: cancelled); replaceable by tests.
  std::function<QColor(const QColor& initial)> AskColor;

 private:
  // Runs `set` on each selected object that has `path`, as one change.
  bool Change(const std::string& path,
              const std::function<void(report::TqdrComponent*, const TqdrPropertyRef&)>& set);
  QAction* Add(QMainWindow* window, QToolBar* bar, const char* name, const QString& text,
               const QString& tip, bool checkable, std::function<void(bool)> run);

  TqdrDesignDocument& doc_;
  QComboBox* fontName_ = nullptr;
  QComboBox* fontSize_ = nullptr;
  QComboBox* frameWidth_ = nullptr;
  std::vector<QAction*> actions_;
  bool filling_ = false;
};

}  // namespace designer
