// The PDF file: objects, the compression workers, fonts, page tree, outline.
#include "engine/pdf_document.h"

#include <libdeflate.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>

#include "core/error.h"
#include "core/exception_kind.h"
#include "core/utf8_text.h"

namespace engine {

struct TqdrPdfDocument::PageJob {
  double width = 0, height = 0;
  TqdrPdfPageDraw draw;  // null: `content` is given
  std::string content;
  std::vector<TqdrPdfGlyphUse> uses;
  std::string error;
  core::ErrorKind errorKind = core::ErrorKind::General;
  bool recordsForms = false;  // the document's first page
  bool done = false;
};

namespace {
// Pages drawn and compressed ahead of the file: enough to keep every worker
// busy, few enough that the pages in flight stay a small part of memory.
constexpr size_t kInFlightPerWorker = 4;
// Page content streams are compressed at libdeflate's fastest level: a
// survey page's stream compresses three times faster than at level 6 and
// comes out about a tenth larger, and compression was a fifth of the time
// of writing a page. Fonts and images, compressed once, keep level 6.
constexpr int kPageLevel = 1;
// What the first page may keep as forms: a page of many objects keeps the
// first ones only.
constexpr size_t kMostForms = 4096, kMostFormBytes = size_t{8} << 20;

// The worker threads every document shares, one per core: they live until the
// program ends, so what a thread keeps for drawing (fonts, layouts) is made once.
class WorkerPool {
 public:
  static WorkerPool& Get() {
    static WorkerPool* pool = new WorkerPool;  // never destroyed: threads still wait on it
    return *pool;
  }
  size_t Size() const { return size_; }
  void Run(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

 private:
  WorkerPool() : size_(std::max(1u, std::min(8u, std::thread::hardware_concurrency()))) {
    for (size_t i = 0; i < size_; ++i) std::thread([this] { Loop(); }).detach();
  }
  void Loop() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }
  const size_t size_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
};
}  // namespace

void AppendNumber(std::string& out, double v, int decimals) {
  char buf[40];
  // Whole numbers, most of a page's: no rounding calls.
  if (v > -1e15 && v < 1e15) {
    const long long n = static_cast<long long>(v);
    if (static_cast<double>(n) == v) {
      out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
      return;
    }
  }
  if (!std::isfinite(v)) v = 0;
  const double whole = std::nearbyint(v);
  if (std::fabs(v - whole) < 0.005) {
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(whole));
    out.append(buf, end);
    return;
  }
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  char* last = end;
  while (last > buf && last[-1] == '0') --last;
  if (last > buf && last[-1] == '.') --last;
  out.append(buf, last);
}

std::string PdfTextString(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "<FEFF";
  auto unit = [&](uint32_t u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 15];
  };
  for (size_t i = 0; i < utf8.size();) {
    const char32_t cp = core::Utf8Next(utf8, i);
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out + ">";
}

std::string Deflate(const std::string& data, int level) {
  // One compressor per thread and level: making one allocates and touches
  // about a megabyte of tables, which per page was most of the run's page faults.
  struct Free {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
  };
  thread_local std::unique_ptr<libdeflate_compressor, Free> compressor;
  thread_local int compressorLevel = -1;
  if (!compressor || compressorLevel != level) {
    compressor.reset(libdeflate_alloc_compressor(level));
    compressorLevel = level;
    if (!compressor) core::ThrowOutOfMemory();
  }
  libdeflate_compressor* c = compressor.get();
  std::string out(libdeflate_zlib_compress_bound(c, data.size()), '\0');
  const size_t n = libdeflate_zlib_compress(c, data.data(), data.size(), out.data(), out.size());
  out.resize(n);
  return out;
}

TqdrPdfDocument::TqdrPdfDocument() = default;

TqdrPdfDocument::~TqdrPdfDocument() {
  Discard();
}

void TqdrPdfDocument::Open(const std::string& fileName) {
  Discard();
  fileName_ = fileName;
  file_ = std::make_unique<core::AtomicFile>(fileName);
  offset_ = 0;
  offsets_.assign(1, 0);
  pageIds_.clear();
  pagesAdded_ = 0;
  fonts_.clear();
  images_.clear();
  outline_.clear();
  failed_.clear();
  forms_.clear();
  formsByHash_.clear();
  formBytes_ = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    formsDone_ = false;
  }
  Write("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
  catalogId_ = NewObject();
  pagesId_ = NewObject();
  resourcesId_ = NewObject();
  infoId_ = NewObject();
  stopping_ = false;
}

int TqdrPdfDocument::NewObject() {
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size() - 1);
}

void TqdrPdfDocument::Write(const char* data, size_t size) {
  if (!file_) return;
  file_->Write(data, size);  // a failed write is reported by the commit
  offset_ += size;
}

void TqdrPdfDocument::BeginObject(int id) {
  offsets_[static_cast<size_t>(id)] = offset_;
  Write(std::to_string(id) + " 0 obj\n");
}

void TqdrPdfDocument::WriteStream(int id, const std::string& dict, const std::string& data) {
  BeginObject(id);
  Write(dict.substr(0, dict.size() - 2) + "/Length " + std::to_string(data.size()) +
        " >>\nstream\n");
  Write(data);
  Write("\nendstream\nendobj\n");
}

TqdrPdfFont& TqdrPdfDocument::FontFor(const QRawFont& font) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  for (auto& f : fonts_)
    if (f->Matches(font)) return *f;
  fonts_.push_back(std::make_unique<TqdrPdfFont>(font, static_cast<int>(fonts_.size()) + 1));
  return *fonts_.back();
}

bool TqdrPdfDocument::HasImage(uint64_t key, int& index) const {
  std::lock_guard<std::recursive_mutex> lock(const_cast<std::recursive_mutex&>(lock_));
  for (size_t i = 0; i < images_.size(); ++i)
    if (images_[i].first == key) {
      index = static_cast<int>(i) + 1;
      return true;
    }
  return false;
}

int TqdrPdfDocument::AddStream(const std::string& dict, const std::string& data) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  const int id = NewObject();
  WriteStream(id, dict, data);
  return id;
}

int TqdrPdfDocument::AddImage(uint64_t key, int objectId) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  images_.emplace_back(key, objectId);
  return static_cast<int>(images_.size());
}

void TqdrPdfDocument::RecordForm(std::string_view ops) {
  if (forms_.size() >= kMostForms || formBytes_ + ops.size() > kMostFormBytes) return;
  const size_t hash = std::hash<std::string_view>{}(ops);
  for (auto [at, end] = formsByHash_.equal_range(hash); at != end; ++at)
    if (forms_[at->second]->ops == ops) return;
  auto form = std::make_unique<Form>();
  form->ops = ops;
  forms_.push_back(std::move(form));
  formsByHash_.emplace(hash, forms_.size() - 1);
  formBytes_ += ops.size();
}

void TqdrPdfDocument::WaitForForms() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return formsDone_; });
}

void TqdrPdfDocument::FormsDone() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    formsDone_ = true;
  }
  done_.notify_all();
}

int TqdrPdfDocument::FindForm(std::string_view ops) {
  // Read only once the first page is done: no lock.
  const size_t hash = std::hash<std::string_view>{}(ops);
  for (auto [at, end] = formsByHash_.equal_range(hash); at != end; ++at) {
    Form& form = *forms_[at->second];
    if (form.ops != ops) continue;
    form.used.store(true, std::memory_order_relaxed);
    return static_cast<int>(at->second) + 1;
  }
  return 0;
}

void TqdrPdfDocument::WriteForms(std::string& names) {
  // Device pixels under the page's transform, as the page's own operators;
  // the box only has to hold any page.
  const std::string dict = "<< /Type /XObject /Subtype /Form /BBox [-1000000 -1000000 1000000 "
                           "1000000] /Resources " +
                           std::to_string(resourcesId_) + " 0 R /Filter /FlateDecode >>";
  for (size_t i = 0; i < forms_.size(); ++i) {
    if (!forms_[i]->used.load(std::memory_order_relaxed)) continue;
    const int id = NewObject();
    WriteStream(id, dict, Deflate(forms_[i]->ops));
    names += " /Fo" + std::to_string(i + 1) + " " + std::to_string(id) + " 0 R";
  }
}

void TqdrPdfDocument::Run(PageJob& job) {
  // Pages waiting for the first page's forms go on however it ends.
  struct Done {
    TqdrPdfDocument& doc;
    bool first;
    ~Done() {
      if (first) doc.FormsDone();
    }
  } done{*this, job.recordsForms};
  if (stopping_) return;
  try {
    if (job.draw) job.draw(job.content, job.uses);
    job.content = Deflate(job.content, kPageLevel);
  } catch (const std::exception& e) {
    job.error = core::MessageOf(e);
    job.errorKind = core::KindOf(e);  // memory that ran out on a worker stays out of memory
  } catch (...) {
    job.error = "Cannot draw a page of " + fileName_;
  }
}

void TqdrPdfDocument::Submit(std::shared_ptr<PageJob> job) {
  if (!file_) throw core::Error("The PDF file is not open");
  if (!failed_.empty()) throw core::Error(failed_, failedKind_);
  job->recordsForms = pagesAdded_ == 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    inFlight_.push_back(job);
    ++running_;
  }
  WorkerPool::Get().Run([this, job] {
    Run(*job);
    // Under the lock: once running_ drops to 0 the document may go away.
    std::lock_guard<std::mutex> lock(mutex_);
    job->done = true;
    --running_;
    done_.notify_all();
  });
  ++pagesAdded_;
  WriteReadyPages(false);
}

void TqdrPdfDocument::AddPage(double widthPt, double heightPt, std::string content) {
  auto job = std::make_shared<PageJob>();
  job->width = widthPt;
  job->height = heightPt;
  job->content = std::move(content);
  Submit(std::move(job));
}

void TqdrPdfDocument::AddPage(double widthPt, double heightPt, TqdrPdfPageDraw draw) {
  auto job = std::make_shared<PageJob>();
  job->width = widthPt;
  job->height = heightPt;
  job->draw = std::move(draw);
  Submit(std::move(job));
}

void TqdrPdfDocument::WriteReadyPages(bool all) {
  const size_t limit = kInFlightPerWorker * WorkerPool::Get().Size();
  for (;;) {
    std::shared_ptr<PageJob> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (inFlight_.empty()) return;
      if (!inFlight_.front()->done) {
        if (!all && inFlight_.size() <= limit) return;
        done_.wait(lock, [this] { return inFlight_.front()->done; });
      }
      job = std::move(inFlight_.front());
      inFlight_.pop_front();
    }
    // The page drawn is freed here, where it was built: a page freed on a
    // worker costs the allocator locks and page faults (measured: ten times
    // the faults of the whole run).
    job->draw = nullptr;
    if (!job->error.empty()) {
      // Kept: a caller that goes on after the error gets it again, and the
      // document never closes without the page.
      failed_ = job->error;
      failedKind_ = job->errorKind;
      throw core::Error(failed_, failedKind_);
    }
    WritePage(*job);
  }
}

void TqdrPdfDocument::WritePage(PageJob& job) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  for (const TqdrPdfGlyphUse& u : job.uses) u.font->Use(u.glyph, u.c);
  const int pageId = NewObject(), contentId = NewObject();
  pageIds_.push_back(pageId);
  std::string dict = "<< /Type /Page /Parent " + std::to_string(pagesId_) + " 0 R /MediaBox [0 0 ";
  AppendNumber(dict, job.width);
  dict += ' ';
  AppendNumber(dict, job.height);
  dict += "] /Resources " + std::to_string(resourcesId_) + " 0 R /Contents " +
          std::to_string(contentId) + " 0 R >>";
  BeginObject(pageId);
  Write(dict + "\nendobj\n");
  WriteStream(contentId, "<< /Filter /FlateDecode >>", job.content);
}

void TqdrPdfDocument::StopWorkers() {
  // Jobs still queued skip their work; the ones running are waited for, as
  // they draw into this document.
  stopping_ = true;
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return running_ == 0; });
  inFlight_.clear();
}

namespace {

struct FlatItem {
  const TqdrPdfOutlineItem* item;
  int parent, first = 0, last = 0, prev = 0, next = 0, count = 0;
};

void Flatten(const std::vector<TqdrPdfOutlineItem>& items, int parent, std::vector<FlatItem>& out) {
  int previous = 0;
  for (const TqdrPdfOutlineItem& item : items) {
    const int me = static_cast<int>(out.size());
    out.push_back({&item, parent});
    if (previous) {
      out[static_cast<size_t>(previous)].next = me;
      out[static_cast<size_t>(me)].prev = previous;
    }
    previous = me;
    Flatten(item.children, me, out);
  }
}

}  // namespace

void TqdrPdfDocument::WriteOutline() {
  // Index 0 is the root; items refer to each other by index, then by object number.
  std::vector<FlatItem> flat{{nullptr, -1}};
  Flatten(outline_, 0, flat);
  std::vector<int> ids(flat.size());
  for (int& id : ids) id = NewObject();
  for (size_t i = 1; i < flat.size(); ++i) {
    FlatItem& parent = flat[static_cast<size_t>(flat[i].parent)];
    if (!parent.first) parent.first = static_cast<int>(i);
    parent.last = static_cast<int>(i);
  }
  for (size_t i = flat.size(); i-- > 1;) {
    flat[static_cast<size_t>(flat[i].parent)].count += 1 + flat[i].count;
  }
  auto ref = [&](int index) { return std::to_string(ids[static_cast<size_t>(index)]) + " 0 R"; };
  for (size_t i = 0; i < flat.size(); ++i) {
    const FlatItem& f = flat[i];
    std::string d = "<< ";
    if (i == 0) {
      d += "/Type /Outlines";
    } else {
      const TqdrPdfOutlineItem& item = *f.item;
      const int page = std::clamp(item.page, 0, static_cast<int>(pageIds_.size()) - 1);
      d += "/Title " + PdfTextString(item.title) + " /Parent " + ref(f.parent) + " /Dest [" +
           std::to_string(pageIds_[static_cast<size_t>(page)]) + " 0 R /XYZ null ";
      AppendNumber(d, item.top);
      d += " null]";
      if (f.prev) d += " /Prev " + ref(f.prev);
      if (f.next) d += " /Next " + ref(f.next);
    }
    if (f.first) d += " /First " + ref(f.first) + " /Last " + ref(f.last);
    if (f.count) d += " /Count " + std::to_string(i == 0 ? f.count : -f.count);
    BeginObject(ids[i]);
    Write(d + " >>\nendobj\n");
  }
}

void TqdrPdfDocument::Close() {
  if (!file_) return;
  try {
    if (!failed_.empty()) throw core::Error(failed_, failedKind_);
    WriteReadyPages(true);
    StopWorkers();
    if (pageIds_.empty()) {
      // A document needs a page: an empty A4 one.
      PageJob job;
      job.width = 595.28;
      job.height = 841.89;
      job.content = Deflate(std::string());
      WritePage(job);
    }
    // Outline items point at pages that have their numbers now. The page
    // tree lists every page; the resources every font and image.
    // Fonts: the subset of each face with its descriptor and maps.
    std::string fontRefs;
    for (auto& f : fonts_) {
      if (!f->Embeddable() || f->Used() == 0) continue;
      const int type0 = NewObject(), cid = NewObject(), desc = NewObject(), tu = NewObject(),
                file = NewObject();
      TqdrPdfFont::Objects o;
      f->Build(cid, desc, tu, file, o);
      BeginObject(type0);
      Write(o.type0 + "\nendobj\n");
      BeginObject(cid);
      Write(o.cidFont + "\nendobj\n");
      BeginObject(desc);
      Write(o.descriptor + "\nendobj\n");
      WriteStream(tu, "<< /Filter /FlateDecode >>", Deflate(o.toUnicode));
      WriteStream(file,
                  "<< /Length1 " + std::to_string(o.fontFileLength) + " /Filter /FlateDecode >>",
                  Deflate(o.fontFile));
      fontRefs += " /F" + std::to_string(f->Index()) + " " + std::to_string(type0) + " 0 R";
    }
    std::string objectRefs;
    for (size_t i = 0; i < images_.size(); ++i)
      objectRefs +=
          " /I" + std::to_string(i + 1) + " " + std::to_string(images_[i].second) + " 0 R";
    WriteForms(objectRefs);
    std::string resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC]";
    if (!fontRefs.empty()) resources += " /Font <<" + fontRefs + " >>";
    if (!objectRefs.empty()) resources += " /XObject <<" + objectRefs + " >>";
    BeginObject(resourcesId_);
    Write(resources + " >>\nendobj\n");

    BeginObject(pagesId_);
    std::string kids = "<< /Type /Pages /Count " + std::to_string(pageIds_.size()) + " /Kids [";
    for (int id : pageIds_) kids += std::to_string(id) + " 0 R ";
    Write(kids + "] >>\nendobj\n");

    std::string catalog = "<< /Type /Catalog /Pages " + std::to_string(pagesId_) + " 0 R";
    if (!outline_.empty()) {
      const size_t rootAt = offsets_.size();
      WriteOutline();
      catalog += " /Outlines " + std::to_string(rootAt) + " 0 R /PageMode /UseOutlines";
    }
    BeginObject(catalogId_);
    Write(catalog + " >>\nendobj\n");
    BeginObject(infoId_);
    Write("<< /Producer " + PdfTextString(creator_) +
          (creator_.empty() ? "" : " /Creator " + PdfTextString(creator_)) +
          (title_.empty() ? "" : " /Title " + PdfTextString(title_)) + " >>\nendobj\n");

    const uint64_t xref = offset_;
    std::string table = "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
    for (size_t i = 1; i < offsets_.size(); ++i) {
      char line[24];
      std::snprintf(line, sizeof line, "%010llu 00000 n \n",
                    static_cast<unsigned long long>(offsets_[i]));
      table += line;
    }
    table += "trailer\n<< /Size " + std::to_string(offsets_.size()) + " /Root " +
             std::to_string(catalogId_) + " 0 R /Info " + std::to_string(infoId_) +
             " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    Write(table);
  } catch (...) {
    Discard();
    throw;
  }
  std::unique_ptr<core::AtomicFile> file = std::move(file_);
  file->Commit();
}

void TqdrPdfDocument::Discard() {
  StopWorkers();
  if (file_) file_->Discard();
  file_.reset();
}

}  // namespace engine
