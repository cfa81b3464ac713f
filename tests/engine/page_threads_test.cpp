// Survey pages built from the store on several threads at once, as the PDF
// writer's workers build them, beside the main thread's cached pages, with
// the records going to the temporary file and back in between.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "core/error.h"
#include "core/xml_document.h"
#include "engine/engine.h"
#include "engine/pdf_export.h"
#include "engine/preview_pages.h"
#include "report/options.h"
#include "report/page.h"
#include "report/report.h"
#include "tests/engine/survey_rows.h"

namespace {

using engine::TqdrPreviewPages;

// More pages than the store caches, so the main thread's cache drops pages too.
constexpr int kPages = 56;

std::string TextOf(report::TqdrPage* page) {
  if (!page) return "<none>";
  std::ostringstream out;
  page->SaveToStream(out, true, false);
  return out.str();
}

class PageThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(survey.LoadSurvey(report));
    // Every finished page goes to the temporary file.
    report.EngineOptions()->SetUseFileCache(true);
    report.EngineOptions()->SetMaxMemSize(0);
    ASSERT_TRUE(report.PrepareScript()) << report.ErrorsText();
    ASSERT_TRUE(run.BuildPages()) << report.ErrorsText();
    ASSERT_EQ(pages.PageCount(), kPages);
    ASSERT_FALSE(pages.Document()->TempFileName().empty());
  }

  enginetest::SurveyRows survey{kPages, {{"rzksmc", "内科"}, {"xm0000", "张三"}}};
  report::TqdrReport report;
  TqdrPreviewPages pages{&report};
  engine::TqdrEngine run{report, pages};
};

TEST_F(PageThreadsTest, PagesBuiltOnSeveralThreadsAreThoseOfTheMainThread) {
  std::vector<std::string> expected;
  for (int i = 0; i < kPages; ++i) expected.push_back(TextOf(pages.OwnPage(i).get()));
  ASSERT_NE(expected[0], expected[1]);  // each page has its own record number

  constexpr int kThreads = 3, kRounds = 3;
  std::atomic<int> built = 0, wrong = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round)
        for (int k = 0; k < kPages; ++k) {
          // Each thread in its own order: the same record is often read by two at once.
          const int i = (k * (2 * t + 1) + round) % kPages;
          try {
            if (TextOf(pages.OwnPage(i).get()) != expected[i]) ++wrong;
          } catch (...) {
            ++wrong;
          }
          ++built;
        }
    });
  // The main thread meanwhile draws from its cache, which drops and swaps pages.
  for (int round = 0; round < kRounds; ++round)
    for (int i = 0; i < kPages; ++i) EXPECT_EQ(TextOf(pages.PageAt(i)), expected[i]) << i;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(built, kThreads * kRounds * kPages);
  EXPECT_EQ(wrong, 0);
  // Every record read back on a thread is on disk again, as before.
  for (int i = 0; i < kPages; ++i) EXPECT_EQ(TextOf(pages.OwnPage(i).get()), expected[i]) << i;
}

// Workers only read the records they bring back from the temporary file: the
// copies on disk serve again, and building every page twice writes nothing.
TEST_F(PageThreadsTest, RecordsReadBackAreNotWrittenAgain) {
  const std::string temp = pages.Document()->TempFileName();
  const auto size = std::filesystem::file_size(temp);
  const core::TqdrXMLItem* records =
      pages.Document()->Root()->Items(pages.Document()->Root()->Find("previewpages"));
  std::vector<bool> onDisk;
  for (int i = 0; i < kPages; ++i) onDisk.push_back(!records->Items(i)->Loaded());
  ASSERT_GT(std::count(onDisk.begin(), onDisk.end(), true), kPages / 2);
  std::vector<std::string> first;
  for (int i = 0; i < kPages; ++i) first.push_back(TextOf(pages.OwnPage(i).get()));
  for (int i = 0; i < kPages; ++i) EXPECT_EQ(TextOf(pages.OwnPage(i).get()), first[i]) << i;
  EXPECT_EQ(std::filesystem::file_size(temp), size);
  // What was on disk went back there.
  for (int i = 0; i < kPages; ++i) EXPECT_EQ(!records->Items(i)->Loaded(), onDisk[i]) << i;
}

// A record that can no longer be read fails the page on its worker: the
// export stops with the error and leaves no file.
TEST_F(PageThreadsTest, APageThatCannotBeReadLeavesNoFile) {
  std::filesystem::resize_file(pages.Document()->TempFileName(), 0);
  QTemporaryDir dir;
  const std::string file = dir.filePath("survey.pdf").toStdString();
  engine::TqdrPdfExport pdf;
  pdf.SetFileName(file);
  EXPECT_THROW(pages.ExportTo(pdf), core::Error);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
