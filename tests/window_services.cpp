// Widget test programs install the services of the programs with windows, as
// survey-window and qdrdesign do where they start.
#include "preview/window_services.h"

namespace {

// Pages start on A4 whatever this machine's printer offers, as the tests expect.
const bool installed = [] {
  report::TqdrServices services = engine::WindowServices();
  services.defaultPaper = nullptr;
  report::InstallServices(std::move(services));
  return true;
}();

}  // namespace
