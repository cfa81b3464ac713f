// The generated part of the demo database: code tables of diagnoses and
// operations, and the discharged patients' admissions.
#pragma once

#include <QDate>
#include <string>
#include <vector>

namespace tools {

// INSERT statements for DEMO_ICD10, DEMO_CM3 and `admissions` rows of
// BA_BRSY00 discharged during the eighteen months up to `today`. The same
// count and day give the same rows: the generator's seed is fixed.
std::vector<std::string> DemoAdmissionStatements(int admissions, QDate today);

}  // namespace tools
