// TqdrFileExportFilter: the part every file-writing export filter shares: the
// file name (a window asks for it before exporting), the page range, and the
// names of the files of a filter writing one file per page. TqdrPageFiles:
// the page files one run wrote, removed again when the run stops early.
#pragma once

#include <string>
#include <vector>

#include "engine/export_filter.h"

namespace engine {

class TqdrFileExportFilter : public TqdrExportFilter {
 public:
  void SetPageNumbers(const std::string& v) { pageNumbers_ = v; }
  std::string PageNumbers() const override { return pageNumbers_; }
  bool ShowProgress() const override { return true; }
  // The extension of the files written, with its dot (".xlsx").
  virtual std::string Extension() const = 0;
  std::string FileExtension() const override { return Extension().substr(1); }

  // The file of report page `number` (1-based) when every page gets its own
  // file: "NAME-3.png" beside "NAME.png" (the extension added when missing).
  static std::string PageFileName(const std::string& fileName, int number,
                                  const std::string& extension);
  // The file name itself when it ends in `extension`, else with it added.
  static std::string WithExtension(const std::string& fileName, const std::string& extension);

 private:
  std::string pageNumbers_;
};

// Files a run wrote page by page: deleted with this object unless Keep was
// called (the run finished).
class TqdrPageFiles {
 public:
  TqdrPageFiles() = default;
  TqdrPageFiles(const TqdrPageFiles&) = delete;
  TqdrPageFiles& operator=(const TqdrPageFiles&) = delete;
  ~TqdrPageFiles() { Remove(); }
  void Note(const std::string& name) { names_.push_back(name); }
  void Keep() { names_.clear(); }
  void Remove();

 private:
  std::vector<std::string> names_;
};

}  // namespace engine
