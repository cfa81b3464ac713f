// File names of the file-writing export filters.
#include "engine/file_export_filter.h"

#include <cstdio>
#include <filesystem>

namespace engine {

std::string TqdrFileExportFilter::PageFileName(const std::string& fileName, int number,
                                               const std::string& extension) {
  std::filesystem::path path(fileName);
  std::string stem = path.filename().string();
  if (path.extension() == extension) stem = path.stem().string();
  // For "out/report.pdf", 3 and ".pdf" this gives "out/report-3.pdf"; the extension must carry its
  // dot and match case-sensitively, otherwise "out/report.txt" becomes "out/report.txt-3.pdf".
  return (path.parent_path() / (stem + "-" + std::to_string(number) + extension)).string();
}

std::string TqdrFileExportFilter::WithExtension(const std::string& fileName,
                                                const std::string& extension) {
  // "a" becomes "a.pdf" and "a.pdf" stays as it is, but "a.PDF" becomes "a.PDF.pdf".
  return std::filesystem::path(fileName).extension() == extension ? fileName
                                                                  : fileName + extension;
}

void TqdrPageFiles::Remove() {
  // Failures of std::remove are ignored, and the list is emptied regardless.
  for (const std::string& name : names_) std::remove(name.c_str());
  names_.clear();
}

}  // namespace engine
