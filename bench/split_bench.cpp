// Splitting one stretching memo of N short lines over pages of 1,000 pixels:
// the band layout with its real memo measuring, a host that only counts the
// parts. Every part must take time in proportion to what it holds, so the
// time per line stays flat as N grows.
// Run: ninja -C BUILD split_bench && BUILD/bin/split_bench
// Instruction counts: valgrind --tool=callgrind BUILD/bin/split_bench
//   --benchmark_filter=/32000
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <string>

#include "engine/band_layout.h"
#include "report/band.h"
#include "report/font.h"
#include "report/view.h"

namespace {

class CountingHost : public engine::TqdrBandLayoutHost {
 public:
  double FreeSpace() override { return 1000 - curY; }
  double CurX() const override { return 0; }
  double CurY() const override { return curY; }
  void SetCurY(double y) override { curY = y; }
  void NewColumn() override { curY = 0; }
  void AppendBand(report::TqdrBand& band) override {
    ++parts;
    for (report::TqdrComponent* c : band.Objects())
      if (auto* memo = c->AsMemo()) lines += memo->Memo()->Lines().size();
  }
  void AfterCalcHeight(report::TqdrBand&) override {}

  double curY = 0;
  size_t parts = 0, lines = 0;
};

void BM_SplitLongMemo(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "split_bench";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  const int count = static_cast<int>(state.range(0));
  std::string text;
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\r\n";
  size_t parts = 0;
  for (auto _ : state) {
    report::TqdrMasterData band;
    band.SetBounds(0, 0, 400, 40);
    band.SetStretched(true);
    auto* memo = new report::TqdrMemoView(&band);
    memo->SetName("Memo");
    memo->SetBounds(0, 0, 300, 20);
    memo->Font()->SetName("AR PL UMing CN");
    memo->Font()->SetSize(9);
    memo->SetStretchMode(report::TqdrStretchMode::smActualHeight);
    memo->SetText(text);
    CountingHost host;
    engine::TqdrBandLayout layout(host);
    layout.BuildShiftTree(band);
    layout.StretchBand(band);
    layout.SplitBand(band);
    if (host.lines != static_cast<size_t>(count)) state.SkipWithError("lines lost or repeated");
    parts = host.parts;
  }
  state.counters["parts"] = double(parts);
  state.counters["lines/s"] =
      benchmark::Counter(double(count) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SplitLongMemo)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(32000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
