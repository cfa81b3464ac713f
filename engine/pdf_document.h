// TqdrPdfDocument: writes a PDF file object by object. Pages arrive in their
// final order, as content streams or as functions that draw them; worker
// threads (one per core, shared by every document) draw and compress them
// while the caller builds the next pages, and they are written in order with
// at most a few pages in flight. Fonts are subset and written, with the
// shared page resources, the page tree and the outline, when the document is
// closed. The file goes through core::AtomicFile: the target only ever holds
// a complete document.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/atomic_file.h"
#include "core/error.h"
#include "engine/pdf_font.h"

class QRawFont;

namespace engine {

// One bookmark: its title, the 0-based page of the document it opens and the
// distance from the page's top in points.
struct TqdrPdfOutlineItem {
  std::string title;
  int page = 0;
  double top = 0;
  std::vector<TqdrPdfOutlineItem> children;
};

// A glyph a page drawn on a worker used, with the character it stands for:
// merged into the font when the page is written, in page order, so the
// subsets and their character maps are those of drawing the pages in order.
struct TqdrPdfGlyphUse {
  TqdrPdfFont* font;
  uint32_t glyph;
  char32_t c;
};

// Draws one page on a worker thread: its content stream into `content`, the
// glyphs it used into `uses`. May raise core::Error (the document then fails).
using TqdrPdfPageDraw =
    std::function<void(std::string& content, std::vector<TqdrPdfGlyphUse>& uses)>;

class TqdrPdfDocument {
 public:
  TqdrPdfDocument();
  ~TqdrPdfDocument();  // discards an unfinished file
  TqdrPdfDocument(const TqdrPdfDocument&) = delete;
  TqdrPdfDocument& operator=(const TqdrPdfDocument&) = delete;

  // Raises core::Error when the file cannot be created.
  void Open(const std::string& fileName);
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& FileName() const { return fileName_; }
  void SetTitle(const std::string& v) { title_ = v; }
  void SetCreator(const std::string& v) { creator_ = v; }

  // What workers share: fonts, images and objects written while pages are
  // drawn go through this lock (FontFor, AddStream, AddImage, HasImage take it).
  std::recursive_mutex& Mutex() { return lock_; }
  // The resource name index of a face (fonts by face, not by size).
  TqdrPdfFont& FontFor(const QRawFont& font);
  // Writes a stream object at once; `dict` holds everything but /Length.
  int AddStream(const std::string& dict, const std::string& data);
  // Images are shared by all pages: the /I<index> name of an image object
  // under a key of its content, and the lookup by that key.
  int AddImage(uint64_t key, int objectId);
  bool HasImage(uint64_t key, int& index) const;

  // A page of widthPt x heightPt whose uncompressed content is `content`.
  void AddPage(double widthPt, double heightPt, std::string content);
  // A page drawn by `draw` on a worker thread. Raises core::Error when a page
  // drawn before failed.
  void AddPage(double widthPt, double heightPt, TqdrPdfPageDraw draw);
  int PageCount() const { return pagesAdded_; }

  // Forms: the operators of each object drawn on the document's first page,
  // kept so that later pages refer to identical ones (a form XObject,
  // /Fo<n> Do) instead of repeating them. The first page records them while
  // it is drawn; the others look them up once it is done (WaitForForms).
  void RecordForm(std::string_view ops);
  void WaitForForms();
  // The /Fo name's number of a recorded form with exactly these operators, 0
  // when there is none.
  int FindForm(std::string_view ops);
  void SetOutline(std::vector<TqdrPdfOutlineItem> items) { outline_ = std::move(items); }

  // Writes the rest and renames the file into place; raises core::Error on
  // any failed write (the target is then left as it was).
  void Close();
  // Drops everything written so far.
  void Discard();

 private:
  struct PageJob;
  int NewObject();
  void BeginObject(int id);
  void Write(const char* data, size_t size);
  void Write(const std::string& s) { Write(s.data(), s.size()); }
  void WriteStream(int id, const std::string& dict, const std::string& data);
  void WriteReadyPages(bool all);
  void WritePage(PageJob& job);
  void WriteOutline();
  void Submit(std::shared_ptr<PageJob> job);
  void FormsDone();
  void WriteForms(std::string& names);
  void StopWorkers();
  void Run(PageJob& job);

  std::string fileName_, title_, creator_ = "survey";
  std::unique_ptr<core::AtomicFile> file_;
  uint64_t offset_ = 0;
  std::vector<uint64_t> offsets_;  // by object number; 0 = not yet written
  int catalogId_ = 0, pagesId_ = 0, resourcesId_ = 0, infoId_ = 0;
  std::vector<int> pageIds_;
  int pagesAdded_ = 0;
  std::vector<std::unique_ptr<TqdrPdfFont>> fonts_;
  std::vector<std::pair<uint64_t, int>> images_;  // key, object number; index = /I name
  std::vector<TqdrPdfOutlineItem> outline_;
  struct Form {
    std::string ops;
    std::atomic<bool> used = false;
  };
  std::vector<std::unique_ptr<Form>> forms_;  // index + 1: the /Fo name
  std::unordered_multimap<size_t, size_t> formsByHash_;
  size_t formBytes_ = 0;
  bool formsDone_ = false;  // under mutex_
  std::string failed_;  // the error of a page that failed to draw, and its kind
  core::ErrorKind failedKind_ = core::ErrorKind::General;

  std::recursive_mutex lock_;
  // Pages in flight, oldest first, and the worker jobs not yet finished.
  std::mutex mutex_;
  std::condition_variable done_;
  std::deque<std::shared_ptr<PageJob>> inFlight_;
  int running_ = 0;
  std::atomic<bool> stopping_ = false;
};

// Appends v with at most `decimals` decimals and no trailing zeros.
void AppendNumber(std::string& out, double v, int decimals = 2);
// A PDF text string: UTF-16BE with a byte order mark, hex encoded.
std::string PdfTextString(const std::string& utf8);
// zlib-format compression for FlateDecode.
std::string Deflate(const std::string& data, int level = 6);

}  // namespace engine
