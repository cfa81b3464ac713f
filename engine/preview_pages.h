// TqdrPreviewPages: the store of prepared pages. Pages are records of object
// differences against source copies of the template objects, held in one XML
// tree that can be swapped partly to a temporary file and saved as a .qp3 file.
//
// Prepared-report file (.qp3), no indentation:
//   ELEMENT                       CONTENT
//   <?xml version="1.0" encoding="utf-8"?>
//   preparedreport                root; children in order of first creation, found by name
//     previewpages                page records
//       pageN [ld="0"]            objects of a page made from source page N, in output order
//         m12 l=".." t=".." ...   object record: short name, difference attributes, children
//         TqdrMemoView ...        object without a source copy: class name, all attributes
//       TqdrReportPage ...        a page stored in full (ReplacePage, AppendPagesOf)
//     outline                     item text= page= top=, nested
//     anchors                     item text= page= top=
//     report                      TqdrReport DotMatrixReport= PreviewOptions.OutlineVisible= ...
//     sourcepages                 full page elements (template form) of the source copies
//     dictionary                  <m12 name="Page0.Memo1"/> per short name, sorted
#pragma once

#include <functional>
#include <iosfwd>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/dictionary.h"
#include "engine/outline.h"
#include "engine/worker_page.h"

class QPainter;

namespace core {
class TqdrXMLDocument;
class TqdrXMLItem;
}  // namespace core

namespace report {
class TqdrBand;
class TqdrComponent;
struct TqdrCopyPlan;
class TqdrPage;
class TqdrReport;
class TqdrReportPage;
class TqdrView;
class TqdrXMLSerializer;
}  // namespace report

namespace engine {

// What the store asks of the band engine while it prepares.
class TqdrEngineState {
 public:
  virtual ~TqdrEngineState() = default;
  virtual bool Preparing() const = 0;
  virtual bool FinalPass() const = 0;
  virtual double CurY() const = 0;
};

class TqdrCustomPrinter;
class TqdrExportFilter;
class TqdrExportRun;
struct TqdrPrintSettings;

enum class TqdrAddPageMode { apOverwrite, apAppend };

class TqdrCustomPreviewPages {
 public:
  virtual ~TqdrCustomPreviewPages() = default;
  virtual int PageCount() const = 0;
  virtual report::TqdrPage* PageAt(int index) = 0;
  virtual int CurrentPage() const = 0;
  // The `outline` element (created on demand).
  virtual core::TqdrXMLItem* OutlineItem() = 0;
};

class TqdrPreviewPages : public TqdrCustomPreviewPages {
 public:
  explicit TqdrPreviewPages(report::TqdrReport* report);
  ~TqdrPreviewPages() override;
  TqdrPreviewPages(const TqdrPreviewPages&) = delete;
  TqdrPreviewPages& operator=(const TqdrPreviewPages&) = delete;

  void SetEngine(TqdrEngineState* engine) { engine_ = engine; }
  report::TqdrReport* Report() const { return report_; }
  TqdrOutline* Outline() { return &outline_; }
  core::TqdrXMLDocument* Document() const { return doc_.get(); }
  const TqdrDictionary& Dictionary() const { return dictionary_; }
  const std::vector<std::unique_ptr<report::TqdrPage>>& SourcePages() const { return sourcePages_; }

  int PageCount() const override;
  // Built on demand; cached (50 pages) while no preparation runs. Null when out of range.
  report::TqdrPage* PageAt(int index) override;
  // Page `index` built for the caller alone, for drawing on another thread:
  // not cached, its record back on disk afterwards with the file cache. Null
  // when out of range. Several threads may build pages at once, beside the
  // main thread's PageAt, as long as no page is added or changed meanwhile.
  std::unique_ptr<report::TqdrPage> OwnPage(int index);
  // Page `index` of `count` for a PDF worker: built here when its paper is
  // known only from the page, when `buildHere` (something here reads the
  // page) or while a preparation writes the store; otherwise the worker
  // builds it. Its `paper` is null when the page does not exist. The exports
  // and printing get their worker pages here.
  TqdrWorkerPage WorkerPage(int index, int count, bool buildHere = false);
  // The source page whose paper and margins page `index` has, without
  // building the page; null for a page stored in full or out of range.
  const report::TqdrPage* PaperOf(int index) const;
  // (0, 0) for an index out of range.
  void PageSizeAt(int index, int& width, int& height);
  int CurrentPage() const override { return currentPage_; }
  void SetCurrentPage(int v) { currentPage_ = v; }
  TqdrAddPageMode AddMode() const { return addMode_; }
  void SetAddMode(TqdrAddPageMode v) { addMode_ = v; }
  int FirstReportPage() const { return firstReportPage_; }
  void SetFirstReportPage(int v) { firstReportPage_ = v; }
  int PreviewPageNo() const { return previewPageNo_; }
  void SetPreviewPageNo(int v) { previewPageNo_ = v; }
  core::TqdrXMLItem* OutlineItem() override;

  void ClearAll();
  void OpenStore();
  void CloseStore();
  void RegisterSourcePage(report::TqdrPage* page);
  void RegisterRuntimeObject(report::TqdrComponent* object);
  // A run-time copy of a template object is recorded against the same source
  // (cells of cross layouts); the link goes when the copy is freed.
  void LinkCopy(const report::TqdrComponent* copy, const report::TqdrComponent* original);
  void UnlinkCopy(const report::TqdrComponent* copy) { templateLinks_.erase(copy); }
  void StartOutputPage(report::TqdrPage* page);
  void AppendBand(report::TqdrBand* band);
  void MarkPassStart();
  void RewindToPassStart();
  void CutFrom(int index);
  void PasteAt(double x, double y);
  bool PageHasBand(report::TqdrBand* band) const;
  int PageObjectCount() const;
  double PageContentBottom() const;
  void InsertEmptyPage(int index);
  void RemovePage(int index);
  void ReplacePage(int index, report::TqdrPage* page);
  void AppendPagesOf(TqdrPreviewPages& other);
  void SetPageDimensions(report::TqdrPage* page, double height, double width);
  void DrawPageAt(int index, QPainter& canvas, double scaleX, double scaleY, double offsetX,
                  double offsetY, bool printing = false);
  // DrawPageAt for a page object: page `index` of `pageCount`. Touches only
  // the page, so pages drawn on workers use it too.
  static void DrawPage(report::TqdrPage* page, int index, int pageCount, QPainter& canvas,
                       double scaleX, double scaleY, double offsetX, double offsetY, bool printing);

  // Prints through the current printer (print_pages.cpp) with the report's
  // PrintOptions. When they ask for the print dialog, `askSettings` shows it
  // (false: cancelled, nothing printed); without one (no windows) the
  // settings are used as they are. False when cancelled.
  bool PrintAll(const std::function<bool(TqdrPrintSettings& settings)>& askSettings = {});
  // The print loop alone: the pages selected by `settings` on `printer`.
  void PrintPages(TqdrCustomPrinter& printer, const TqdrPrintSettings& settings);

  // Hands the pages in the filter's range, object by object, to a run the
  // filter starts for this export alone; false when the filter does not
  // start or the export is cancelled, which leaves no output. Failures to
  // write propagate as errors.
  bool ExportTo(const TqdrExportFilter& filter);

  // Preview mouse handling: the topmost view of page `index` under (x, y) in
  // device units, its cursor and URL announced; a click follows the URL and
  // calls OnClickObject (a page reported modified is stored in full). Nothing
  // happens while a preparation runs. Returns the view found, or null.
  report::TqdrView* HitTest(int index, double x, double y, bool click, int& cursor, double scale,
                            double offsetX, double offsetY, int button = 0, int shift = 0);
  // Host hooks of HitTest (the report's click and mouse-over events, the shell's URL opener).
  std::function<void(report::TqdrView* view, int button, int shift, bool& modified)> OnClickObject;
  std::function<void(report::TqdrView* view, int& cursor)> OnMouseOverObject;
  std::function<void(const std::string& url)> OnShowURL;
  std::function<void(const std::string& url)> OnFollowURL;

  void AddAnchor(const std::string& text);
  // Page number (1-based) of the last anchor named `text` (case ignored), else 1.
  int GetAnchorPage(const std::string& text) const;

  void SaveToStream(std::ostream& stream);
  // Raises core::Error on a damaged document. With partial loading the stream
  // must outlive the loaded pages.
  void LoadFromStream(std::istream& stream, bool allowPartialLoading = false);
  void SaveToFile(const std::string& fileName);
  // False when the file is missing (and need not exist).
  bool LoadFromFile(const std::string& fileName, bool mustExist = false);

  // Estimated bytes added since the last swap-out.
  int64_t MemoryEstimate() const { return memSize_; }

 private:
  friend class TqdrPrintRun;
  struct SourceLink {
    report::TqdrComponent* source = nullptr;
    std::string shortName;
  };
  struct CachedPage {
    int index;
    std::unique_ptr<report::TqdrPage> page;
  };
  // A page record that builds read: how many, and whether a build brought it
  // back from the temporary file (then it goes back when the last one ends).
  struct Reading {
    int builds = 0;
    bool loadedByBuild = false;
  };

  core::TqdrXMLItem* Pages();
  core::TqdrXMLItem* PageItem(int index) const;
  core::TqdrXMLItem* CurrentPageItem() const;
  bool Preparing() const;
  bool FinalPass() const;
  void ApplyMemoryLimit();
  void ClearCache();
  // Drops the built pages and, with the file cache, puts their records back on disk.
  void ReleaseCachedPages();
  void ExportPage(const TqdrExportFilter& filter, TqdrExportRun& run, int index, int count);
  void EnsureLoaded(core::TqdrXMLItem* item);
  // Puts a record back on disk unless a build reads it; `shared_` held.
  void PutBackLocked(core::TqdrXMLItem* item);
  void RegisterCopy(report::TqdrComponent* tmpl, report::TqdrComponent* copy);
  report::TqdrComponent* CopyTree(report::TqdrComponent* src, report::TqdrComponent* parent);
  void StoreSerialized(TqdrDictionary::Entry& e);
  void AddObject(report::TqdrComponent* obj, core::TqdrXMLItem* parent);
  std::string RecordText(report::TqdrComponent* obj, report::TqdrComponent* source) const;
  // `putBack`: a record the build brought back from disk goes back after it.
  std::unique_ptr<report::TqdrPage> BuildPage(int index, bool putBack = false);
  // A page object as its source page `source` (an index in range) is.
  std::unique_ptr<report::TqdrPage> CopyOfSourcePage(int source);
  void BuildObjects(core::TqdrXMLItem* item, report::TqdrComponent* parent,
                    report::TqdrXMLSerializer& serializer);
  const report::TqdrComponent* PrototypeOf(TqdrDictionary::Entry& e,
                                           report::TqdrXMLSerializer& serializer);
  void WriteFullPage(report::TqdrPage* page, core::TqdrXMLItem* item);
  int SourceIndexOf(report::TqdrPage* templatePage) const;
  void RefreshSaveElements();
  void ReadLoadedElements();
  int RecordCount(core::TqdrXMLItem* item) const;

  report::TqdrReport* report_;
  TqdrEngineState* engine_ = nullptr;
  std::unique_ptr<core::TqdrXMLDocument> doc_;
  std::vector<std::unique_ptr<report::TqdrPage>> sourcePages_;
  std::vector<report::TqdrPage*> templatePages_;  // parallel to sourcePages_, null after CloseStore
  TqdrDictionary dictionary_;
  std::unordered_map<const report::TqdrComponent*, SourceLink> templateLinks_;
  std::unordered_map<const report::TqdrComponent*, report::TqdrComponent*> sourceToTemplate_;
  std::unordered_map<const report::TqdrComponent*, std::string> sourceNames_;
  std::list<CachedPage> cache_;
  std::unique_ptr<report::TqdrPage> uncached_;  // the last page built while preparing
  TqdrOutline outline_;
  int currentPage_ = -1;
  TqdrAddPageMode addMode_ = TqdrAddPageMode::apOverwrite;
  int firstReportPage_ = 0;
  int previewPageNo_ = 1;
  int markedPage_ = -1;
  int markedObjectCount_ = 0;
  int64_t memSize_ = 0;
  // Pages built on several threads share the temporary file of swapped
  // records and the prototypes made on first use: both change under this lock.
  std::mutex shared_;
  std::unordered_map<const core::TqdrXMLItem*, Reading> reading_;
  // Copy plans of the source pages, made on first use after a preparation
  // (CopyOfSourcePage); dropped when the source pages change.
  std::vector<std::shared_ptr<const report::TqdrCopyPlan>> pagePlans_;
  // Frees the records of the pages a ClearAll let go (see there).
  std::thread freeing_;
};

}  // namespace engine
