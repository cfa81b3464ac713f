// The survey design template the designer tests open, and reading a file whole.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace designer_test {

inline const std::string kSurveyTemplate =
    std::string(SURVEY_SOURCE_DIR) + "/data/医院出院病人调查表.qr3";

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace designer_test
