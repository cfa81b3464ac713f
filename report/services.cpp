// The services a program installed for the report library.
#include "report/services.h"

#include "script/dialogs_module.h"

namespace report {
namespace {

// Never freed: reports destroyed at exit still close their windows.
TqdrServices& Installed() {
  static auto* services = new TqdrServices;
  return *services;
}

}  // namespace

void InstallServices(TqdrServices services) {
  // Shared with the script library: a script dialog open now keeps its host.
  sq::SetDialogHost(services.scriptDialogs);
  Installed() = std::move(services);
}

const TqdrServices& Services() {
  return Installed();
}

std::shared_ptr<TqdrReportWindows> Windows() {
  static auto* none = new std::shared_ptr<TqdrReportWindows>(std::make_shared<TqdrReportWindows>());
  return Installed().windows ? Installed().windows : *none;
}

std::shared_ptr<TqdrMessageBoxes> SharedMessageBoxes() {
  // Never freed: reports freed at exit may still report.
  static auto* recording =
      new std::shared_ptr<TqdrMessageBoxes>(std::make_shared<TqdrMessageBoxes>());
  return Installed().messageBoxes ? Installed().messageBoxes : *recording;
}

}  // namespace report
