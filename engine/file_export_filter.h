// TqdrFileExportFilter: the part every file-writing export filter shares: the
// file name (a window asks for it before exporting), the page range, and for filters that
// write one file per page the names of those files and their removal when
// the export stops early.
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

 protected:
  // The name for this export (FileName); empty: the export does not start.
  std::string ResolveFileName();
  // A page file written by this export; RemovePageFiles deletes them all.
  void NotePageFile(const std::string& name) { pageFiles_.push_back(name); }
  void RemovePageFiles();
  void ForgetPageFiles() { pageFiles_.clear(); }

 private:
  std::string pageNumbers_;
  std::vector<std::string> pageFiles_;
};

}  // namespace engine
