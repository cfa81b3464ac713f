// TqdrFileExportFilter: the part every file-writing export filter shares: the
// file name (asked for when empty), the page range, and for filters that
// write one file per page the names of those files and their removal when
// the export stops early.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/export_filter.h"

namespace engine {

class TqdrFileExportFilter : public TqdrExportFilter {
 public:
  // The file written; when empty, Start asks for one (OnAskFileName).
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& v) { fileName_ = v; }
  void SetPageNumbers(const std::string& v) { pageNumbers_ = v; }
  std::string PageNumbers() const override { return pageNumbers_; }
  bool ShowProgress() const override { return true; }
  // Asks for the file name; empty when cancelled. Without it and without a
  // file name the export does not start (windows install a save dialog).
  std::function<std::string()> OnAskFileName;
  // The extension of the files written, with its dot (".xlsx").
  virtual std::string Extension() const = 0;

  // The file of report page `number` (1-based) when every page gets its own
  // file: "NAME-3.png" beside "NAME.png" (the extension added when missing).
  static std::string PageFileName(const std::string& fileName, int number,
                                  const std::string& extension);

 protected:
  // The name for this export: FileName, else the answer of OnAskFileName.
  // Empty: the export does not start.
  std::string ResolveFileName();
  // A page file written by this export; RemovePageFiles deletes them all.
  void NotePageFile(const std::string& name) { pageFiles_.push_back(name); }
  void RemovePageFiles();
  void ForgetPageFiles() { pageFiles_.clear(); }

 private:
  std::string fileName_, pageNumbers_;
  std::vector<std::string> pageFiles_;
};

}  // namespace engine
