// TqdrWorkerPage: a prepared page on its way to a PDF worker thread, as the
// exports and the print loop hand it over (TqdrPreviewPages::WorkerPage).
#pragma once

#include <memory>

namespace report {
class TqdrPage;
}  // namespace report

namespace engine {

class TqdrPreviewPages;

struct TqdrWorkerPage {
  int index = -1;
  int count = 0;  // pages of the document: what "[TOTALPAGES#]" shows
  // The page's paper and margins, read on the calling thread: its source
  // page, or the page itself when it was built there. Null: no such page.
  const report::TqdrPage* paper = nullptr;
  // The page when the calling thread built it; it is freed with the last
  // copy of this object, on the thread that writes the page. Null: the
  // worker builds the page from `store` and frees it itself.
  std::shared_ptr<report::TqdrPage> page;
  TqdrPreviewPages* store = nullptr;

  // On the worker: the page to draw.
  std::shared_ptr<report::TqdrPage> Take() const;
};

}  // namespace engine
