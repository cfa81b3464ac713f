// The object inspector: the published properties of the selection, read from
// the reflection table the serializer writes from, with an editor per kind;
// a second tab lists the events with their handler procedure names. Several
// selected objects show the properties they share; a change applies to all.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/reflection.h"
#include "designer/design_workspace.h"

class QTableWidget;
class QTabWidget;

namespace report {
class TqdrComponent;
}

namespace designer {

class TqdrDesignDocument;

// One row of the inspector: a property path common to every target.
struct TqdrPropertyRow {
  std::string path;  // "Left", "Font.Name", "Frame.Typ"
  const core::PropInfo* prop = nullptr;
  int depth = 0;        // sub-object level, for indentation
  bool header = false;  // a sub-object's own row (Font, Frame): no value
};
// Rows for the objects (properties and events apart), in the class's order.
std::vector<TqdrPropertyRow> InspectorRows(const std::vector<report::TqdrComponent*>& objects,
                                            bool events);

class TqdrPropertyPanel : public QWidget {
 public:
  TqdrPropertyPanel(TqdrDesignDocument& doc, QWidget* parent = nullptr);

  // Rebuilds the rows from the selection (the page when nothing is selected).
  void Refresh();
  // Rebuilds once control returns to the event loop (safe from an editor's signal).
  void ScheduleRefresh();
  void SetUnits(TqdrUnits units);

  // Applies the text of a row as its editor does (geometry in the unit shown,
  // enumerations by member name, colours as numbers or clTransparent). False
  // when the objects refused it (the reason went to OnError).
  bool Apply(const std::string& path, const QString& text);
  // The editor widget of a row (its object name is the path), or null.
  QWidget* Editor(const std::string& path) const;
  // The text a row shows; empty when the objects differ.
  QString Shown(const std::string& path) const;
  std::vector<report::TqdrComponent*> Targets() const;

  std::function<void(const std::string&)> OnError;
  // Runs before a change (the form takes the code tab's text first).
  std::function<void()> OnBeforeChange;
  // Opens the multi-line editor on a memo's text (the form supplies it).
  std::function<void(const std::string& path)> OnEditLines;
  // A handler was chosen or typed for an event: the form writes the
  // procedure when the script lacks it and shows it.
  std::function<void(const std::string& event, const std::string& name)> OnHandler;
  // A picture row: the file's picture (PNG, JPEG, BMP or GIF) into every
  // target, or none. False when the file is no picture or cannot be read.
  bool LoadPicture(const std::string& path, const std::string& fileName);
  bool ClearPicture(const std::string& path);
  // Asks for a picture file (empty: cancelled); replaceable by tests.
  std::function<std::string()> AskPictureFile;
  // Sets the event's handler name and hands it to OnHandler; an empty name
  // clears the event.
  bool ChooseHandler(const std::string& event, const QString& name);

 protected:
  // The wheel over an editor scrolls the rows; it never changes a value.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Rebuilds a table's rows, keeping its scroll position and the row being edited.
  void Fill(QTableWidget* table, const std::vector<TqdrPropertyRow>& rows);
  QWidget* MakeEditor(const TqdrPropertyRow& row,
                      const std::vector<report::TqdrComponent*>& targets);
  QWidget* MakeHandlerEditor(const std::string& path, const QString& value, bool mixed);
  // Runs `change` on the targets as one step; errors go to OnError.
  bool Run(const std::string& path,
           const std::function<void(const std::vector<report::TqdrComponent*>&)>& change);
  bool ApplyVariant(const std::string& path, const core::Variant& value);
  bool ApplySetMember(const std::string& path, int64_t bit, bool on);
  // A new script language; the old language's empty main program becomes the new one's.
  bool ApplyScriptLanguage(const std::string& language);
  QString ValueText(const TqdrPropertyRow& row, const std::vector<report::TqdrComponent*>& targets,
                    bool& mixed) const;
  bool IsGeometry(const std::string& path) const;

  TqdrDesignDocument& doc_;
  TqdrUnits units_ = TqdrUnits::Centimetres;
  QTabWidget* tabs_;
  QTableWidget* props_;
  QTableWidget* events_;
  bool refreshPending_ = false;
};

}  // namespace designer
