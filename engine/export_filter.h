// TqdrExportFilter: a kind of export and its options (file name, page range,
// each format's own settings); TqdrExportRun: one export in progress, made by
// the filter when the export walk of the prepared pages store starts, handed
// the pages and objects, and destroyed when the walk ends. A filter holds no
// state of a run, so one filter (the process-wide ones of the Export menu
// too) can serve exports running at once or one started inside another.
// The filter writes the file it is given and never asks for one (a window
// asks, then runs the export).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/worker_page.h"

namespace report {
class TqdrComponent;
class TqdrPage;
class TqdrReport;
class TqdrView;
}  // namespace report

namespace engine {

class TqdrPreviewPages;

// A whole page for filters that draw pages on worker threads. Build() makes,
// on the thread that calls it, the picture view standing for the page's
// background and the views to export, in order (the same objects
// ExportObject would get), from the page `source` hands over; Free() lets
// go of them (a page the worker built is freed there too).
struct TqdrExportPage {
  TqdrWorkerPage source;
  std::function<void(TqdrExportPage&)> build;  // null when built already
  std::shared_ptr<report::TqdrPage> page;
  std::shared_ptr<report::TqdrView> background;  // null for pages without paper
  std::vector<report::TqdrView*> views;

  void Build() {
    if (!build) return;
    const std::function<void(TqdrExportPage&)> make = std::move(build);
    build = nullptr;
    make(*this);
  }
  void Free() {
    views.clear();
    background.reset();
    page.reset();
  }
};

// One export: the file being written and whatever the format keeps between
// pages. Destroyed without Finish (cancelled, failed, or given up by its
// caller), it leaves no output.
class TqdrExportRun {
 public:
  virtual ~TqdrExportRun() = default;
  virtual void StartPage(report::TqdrPage* page, int index) = 0;
  // One object of the page: the "_pagebackground" picture view first, then every view.
  virtual void ExportObject(report::TqdrComponent* object) = 0;
  virtual void FinishPage(report::TqdrPage* page, int index) = 0;
  // Each page once, instead of StartPage, ExportObject and FinishPage, when
  // the filter TakesWholePages.
  virtual void ExportWholePage(TqdrExportPage) {}
  // Completes the output; a failure to write is an error (core::Error).
  virtual void Finish() {}
};

class TqdrExportFilter {
 public:
  virtual ~TqdrExportFilter() = default;
  // The file the export writes; Start fails without one when the filter writes files.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& v) { fileName_ = v; }
  // The extension of the files it writes ("pdf"); empty when it writes none.
  // A window asks for a file of this kind before exporting, and for nothing
  // when it is empty.
  virtual std::string FileExtension() const { return {}; }
  // A page range text ("1,3-5"); empty exports all pages.
  virtual std::string PageNumbers() const { return {}; }
  virtual bool ShowProgress() const { return false; }
  // Leave out page headers after the first page and page footers before the last.
  virtual bool SuppressPageHeaderFooter() const { return false; }
  // Whether the run takes whole pages (ExportWholePage, drawn on worker
  // threads) rather than object by object.
  virtual bool TakesWholePages() const { return false; }
  // Starts one export of `pages` (the report's when null) with the options
  // as they are now; later changes to the options do not reach it. Null: the
  // export does not start. A failure to open the output is an error.
  virtual std::unique_ptr<TqdrExportRun> Start(report::TqdrReport* report,
                                               TqdrPreviewPages* pages) const = 0;

 private:
  std::string fileName_;
};

}  // namespace engine
