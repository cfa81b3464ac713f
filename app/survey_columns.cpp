// The statistics result columns.
#include "app/survey_columns.h"

namespace app {

// The table is built once, on the first call, as a function-local static. The reference stays
// valid for the rest of the program. It holds 39 columns, and the 10 from ZJE000 to QTF000 are
// marked as amounts.
const std::vector<TSurveyColumn>& SurveyColumns() {
  static const std::vector<TSurveyColumn> columns = {
      {"JFFS00", "交费方式"},     {"ZYCS00", "住院次数"},
      {"BAH000", "病案号"},       {"BRXB00", "病人性别"},
      {"BRNL00", "病人年龄"},     {"HYZK00", "婚姻状况"},
      {"ZY0000", "职业"},         {"RYRQ00", "入院日期"},
      {"RYKB00", "入院科别"},     {"CYRQ00", "出院日期"},
      {"CYKB00", "出院科别"},     {"RYQK00", "入院情况"},
      {"QZRQ00", "确诊日期"},     {"RYZD00", "入院诊断"},
      {"ZYZD00", "主要诊断"},     {"ZYZLXG", "主要诊断治疗效果"},
      {"QTZD00", "其他诊断"},     {"QTZLXG", "其他诊断治疗效果"},
      {"YYGR00", "医院感染"},     {"GRZLXG", "医院感染治疗效果"},
      {"XSZD00", "损伤中毒"},     {"SSM000", "手术编码"},
      {"ZJE000", "总金额", true}, {"CWF000", "床位费", true},
      {"HLF000", "护理费", true}, {"XYF000", "西药费", true},
      {"ZYF000", "中药费", true}, {"HYF000", "化验费", true},
      {"ZLF000", "诊疗费", true}, {"SSF000", "手术费", true},
      {"JCF000", "检查费", true}, {"QTF000", "其他费", true},
      {"XX0000", "血型"},         {"SXFY00", "输血反应"},
      {"HXB000", "红细胞"},       {"XXB000", "血小板"},
      {"XJ0000", "血浆"},         {"QX0000", "全血"},
      {"SXQT00", "其他"},
  };
  return columns;
}

// The columns keep SurveyColumns' order. Amount columns carry kAmountFormat and all others an
// empty pattern, each with 0 as its last member.
std::vector<grid::TExportColumn> SurveyExportColumns() {
  std::vector<grid::TExportColumn> out;
  for (const TSurveyColumn& c : SurveyColumns())
    out.push_back({c.field, c.title, c.amount ? kAmountFormat : "", 0});
  return out;
}

}  // namespace app
