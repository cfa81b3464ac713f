// TqdrExportFilter: what the export walk of the prepared pages store hands
// pages and objects to. Formats derive from this; the filter writes the file
// it is given and never asks for one (a window asks, then runs the export).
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

class TqdrExportFilter {
 public:
  virtual ~TqdrExportFilter() = default;
  // The prepared pages being exported; the export walk sets it before Start.
  TqdrPreviewPages* Pages() const { return pages_; }
  void SetPages(TqdrPreviewPages* pages) { pages_ = pages; }
  // The file the export writes; Start fails without one when the filter writes files.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& v) { fileName_ = v; }
  // The extension of the files it writes ("pdf"); empty when it writes none.
  virtual std::string FileExtension() const { return {}; }
  // False stops the export before any page.
  virtual bool Start(report::TqdrReport* report) = 0;
  // Completes the output; a failure to write is an error (core::Error).
  virtual void Finish() {}
  // The export stopped early (cancelled or failed): leave no output.
  virtual void Abort() {}
  // A page range text ("1,3-5"); empty exports all pages.
  virtual std::string PageNumbers() const { return {}; }
  virtual bool ShowProgress() const { return false; }
  // Leave out page headers after the first page and page footers before the last.
  virtual bool SuppressPageHeaderFooter() const { return false; }
  virtual void StartPage(report::TqdrPage* page, int index) = 0;
  // One object of the page: the "_pagebackground" picture view first, then every view.
  virtual void ExportObject(report::TqdrComponent* object) = 0;
  virtual void FinishPage(report::TqdrPage* page, int index) = 0;
  // A filter that takes whole pages gets each page once through ExportWholePage
  // instead of StartPage, ExportObject and FinishPage.
  virtual bool TakesWholePages() const { return false; }
  virtual void ExportWholePage(TqdrExportPage) {}

 private:
  TqdrPreviewPages* pages_ = nullptr;
  std::string fileName_;
};

}  // namespace engine
