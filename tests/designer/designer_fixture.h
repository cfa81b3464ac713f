// A designer window on a template, driven with QTest as a person would:
// clicks on objects, actions, typing into inspector rows and mouse drags.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer/design_datasets.h"
#include "designer/design_document.h"
#include "designer/design_workspace.h"
#include "designer/designer_form.h"
#include "designer/property_panel.h"
#include "report/component.h"
#include "report/dataset.h"
#include "report/page.h"
#include "report/report.h"
#include "survey_template.h"

namespace designer {

using designer_test::kSurveyTemplate;
using report::TqdrComponent;

// Members are destroyed in reverse order: form goes first, then report, then standIns, so the
// window never outlives the report it edits and the report never outlives the datasets bound to
// it.
struct Designer {
  // Datasets made by BindMissingDataSets for names the report uses but nothing binds; held here
  // for as long as the report.
  std::vector<std::unique_ptr<report::TqdrDataSet>> standIns;
  report::TqdrReport report;
  std::unique_ptr<TqdrDesignerForm> form;
  // Every message the form reports through ShowError, in order; tests check it stays empty or
  // count its entries.
  std::vector<std::string> errors;
  explicit Designer(const std::string& file = kSurveyTemplate) {
    // Settings read while testing come from a store of their own.
    QStandardPaths::setTestModeEnabled(true);
    // A failed load is only an expectation failure, so the window still opens and later checks
    // report what is missing.
    EXPECT_TRUE(report.LoadFromFile(file));
    Open(file);
  }
  // A report built by `build` instead of a file; saving confirms it.
  explicit Designer(const std::function<void(report::TqdrReport&)>& build) {
    QStandardPaths::setTestModeEnabled(true);
    build(report);
    // An empty file name opens the built report with no file behind it.
    Open({});
  }
  void Open(const std::string& file) {
    // Bound before the form is built, so the form sees a dataset for each name.
    standIns = BindMissingDataSets(report);
    form = std::make_unique<TqdrDesignerForm>(report, file);
    form->ShowError = [this](const std::string& e) { errors.push_back(e); };
    // Replaced so inserting a data band asks nothing: it takes the first offered name, or an empty
    // one when none is offered.
    form->AskDataSet = [](const std::vector<std::string>& names, std::string& chosen) {
      chosen = names.empty() ? "" : names.front();
      return true;
    };
    form->show();
    // Waiting until the window is exposed lets clicks and grabs hit a laid-out, drawn workspace.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Settle();
  }
  ~Designer() {
    // Closing would otherwise stop on a save question; AskSave answers 1 without showing one.
    form->AskSave = [] { return 1; };
    form->close();
  }
  void Settle() const { QApplication::processEvents(); }
  TqdrDesignDocument& Doc() const { return form->Document(); }
  TqdrDesignWorkspace* Workspace() const { return form->Workspace(); }
  TqdrPropertyPanel* Inspector() const { return form->Inspector(); }
  TqdrComponent* Find(const std::string& name) const { return report.FindObject(name); }
  void Trigger(const char* action) const {
    QAction* a = form->Action(action);
    // An ASSERT in a void helper returns from this helper only; the calling test goes on after the
    // failure is recorded.
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
    Settle();
  }
  // The widget point at the centre of an object.
  QPoint Centre(const std::string& name) const {
    TqdrComponent* c = Find(name);
    // Starts at the object's middle and adds the Left and Top of it and each parent below the
    // page; Memo1 (120 by 20 at 0,0 in MasterData1 at top 40) gives page point (60, 50).
    double x = c->Width() / 2, y = c->Height() / 2;
    for (TqdrComponent* p = c; p && !p->AsPage(); p = p->Parent()) {
      x += p->Left();
      y += p->Top();
    }
    return Workspace()->ToDevice(x, y).toPoint();
  }
  void Click(const std::string& name, Qt::KeyboardModifiers mods = {}) const {
    QTest::mouseClick(Workspace(), Qt::LeftButton, mods, Centre(name));
    Settle();
  }
  // An object's rectangle in page coordinates.
  QRectF PageRect(const std::string& name) const {
    TqdrComponent* c = Find(name);
    double x = 0, y = 0;
    for (TqdrComponent* p = c; p && !p->AsPage(); p = p->Parent()) {
      x += p->Left();
      y += p->Top();
    }
    // The same walk without the half size: Memo1 gives (0, 40, 120, 20).
    return {x, y, c->Width(), c->Height()};
  }
  QPoint Device(QPointF page) const { return Workspace()->ToDevice(page.x(), page.y()).toPoint(); }
  void Drag(QWidget* on, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) const {
    QTest::mousePress(on, Qt::LeftButton, mods, from);
    // A move through the midpoint gives the widget motion between press and release, as a hand
    // drag would.
    QTest::mouseMove(on, (from + to) / 2);
    QTest::mouseMove(on, to);
    QTest::mouseRelease(on, Qt::LeftButton, mods, to);
    Settle();
  }
  // Types into an inspector row and presses Enter.
  void Type(const std::string& path, const QString& text) const {
    Inspector()->Refresh();
    auto* edit = qobject_cast<QLineEdit*>(Inspector()->Editor(path));
    ASSERT_NE(edit, nullptr) << path;
    edit->setFocus();
    // Selecting all makes the typed text replace the shown value; Return then commits it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
  }
};

}  // namespace designer
