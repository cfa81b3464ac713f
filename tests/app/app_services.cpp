// The application's tests install the report services survey-window installs,
// keeping A4 as the new page's paper whatever this machine's printer offers.
#include "app/run_application.h"

namespace {

const bool installed = [] {
  report::TqdrServices services = app::WindowServices();
  services.defaultPaper = nullptr;
  report::InstallServices(std::move(services));
  return true;
}();

}  // namespace
