// Opening the report designer: on a report with its file (Ctrl+F12 in the
// main window, qdrdesign), and on a page from the preview (EditPage).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/services.h"

class QApplication;
class QWidget;

namespace report {
class TqdrDataSet;
class TqdrReport;
}  // namespace report

namespace designer {

// Opens the designer on `report` and returns when its window closes; true
// when the design was saved (or, without a file name, confirmed).
// `beforePreview` (optional) runs before each preview from the designer;
// `dataSets` are datasets the program bound that the data tree offers too.
// SQL written in the designer (SQL datasets, the wizard's) runs on the
// report's query connection, which the program sets.
bool ShowDesigner(report::TqdrReport& report, const std::string& fileName,
                  QWidget* parent = nullptr,
                  std::function<void(report::TqdrReport&)> beforePreview = {},
                  std::vector<report::TqdrDataSet*> dataSets = {});
// What a program that shows the designer on its own (qdrdesign) sets up
// first: Qt's dialogs in Chinese, its report services (WindowServices, with
// `messageBoxes` when given), the font substitutions and the designer's texts.
void PrepareDesignerApplication(QApplication& application,
                                std::shared_ptr<report::TqdrMessageBoxes> messageBoxes = nullptr);
// The report services of a program with windows and the designer: the
// preview's edit buttons open the designer (a page is designed in a copy
// and replaces the prepared page when confirmed).
report::TqdrServices WindowServices();

}  // namespace designer
