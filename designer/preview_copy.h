// The report a designer preview runs: a copy of the design, so that a script
// or the engine changing objects during the run leaves the design as edited.
#pragma once

#include <memory>
#include <string>

namespace report {
class TqdrReport;
}

namespace designer {

// A new report loaded from `templateBytes` with what the host gave `design`
// and the template does not carry: the options a template may not change,
// the accepted password and the host's callbacks. Raises the load's error.
std::unique_ptr<report::TqdrReport> PreviewCopy(const report::TqdrReport& design,
                                                const std::string& templateBytes);

}  // namespace designer
