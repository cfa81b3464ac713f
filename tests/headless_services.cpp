// Test and benchmark programs that run reports install the services of the
// programs without windows, as qdr and survey print do where they start.
#include "engine/report_runtime.h"

namespace {

// Pages start on A4 whatever this machine's printer offers, as the tests
// expect; the printing tests install the printer's paper themselves.
const bool installed = [] {
  report::TqdrServices services = engine::ReportServices();
  services.defaultPaper = nullptr;
  report::InstallServices(std::move(services));
  return true;
}();

}  // namespace
