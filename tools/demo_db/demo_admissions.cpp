// Generated admissions of the demo hospital. A fixed-seed generator draws the
// patients (one person per medical-record number, readmissions included) and
// their stays from the code tables below, so that the same count gives the
// same rows on every machine.
#include "tools/demo_db/demo_admissions.h"

#include <QDate>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/code_page.h"
#include "core/utf8_text.h"

namespace tools {

namespace {

// A procedure code and its name. Statements writes every entry into DEMO_CM3.
struct Operation {
  const char* code;
  const char* name;
};

// A diagnosis with the department that treats it, the sex it needs ('M',
// 'F' or 0 for either), the ages it fits, the operation it usually brings
// (ICD-9-CM3) and the usual stay in days.
struct Diagnosis {
  // An ICD-10 code. The demo test checks every main diagnosis against DEMO_ICD10, which is built
  // from this and the comorbidity list.
  const char* code;
  const char* name;
  // The department number, 1 to 12. It indexes kDepartmentWeight and becomes the two-digit
  // department code in a row.
  int dept;
  char sex;
  // Both bounds are inclusive in Fits. An entry with 0 and 0 fits only babies under one year.
  int minAge, maxAge;
  // Either nullptr or a code from kOperations. Only a diagnosis with an operation can produce an
  // operated row.
  const char* operation;
  // The base stay in days. Statements widens it by -1/3 to +1/2 of itself for each admission.
  int stay;
};

// Departments: 1 内科, 2 外科, 3 妇产科, 4 儿科, 5 骨科, 6 眼科, 7 耳鼻喉科,
// 8 口腔科, 9 皮肤科, 10 中医科, 11 传染科, 12 肿瘤科.
constexpr Operation kOperations[] = {
    {"47.0901", "腹腔镜阑尾切除术"},
    {"47.0100", "阑尾切除术"},
    {"51.2301", "腹腔镜胆囊切除术"},
    {"51.8801", "内镜下胆总管取石术"},
    {"53.0401", "腹股沟斜疝修补术"},
    {"53.6101", "腹腔镜腹股沟疝修补术"},
    {"06.3901", "甲状腺部分切除术"},
    {"06.4x00", "甲状腺全部切除术"},
    {"85.2101", "乳腺病损切除术"},
    {"85.4301", "乳腺癌改良根治术"},
    {"43.7x00", "胃部分切除伴胃空肠吻合术"},
    {"45.7302", "腹腔镜右半结肠切除术"},
    {"48.6301", "直肠前切除术"},
    {"50.2201", "肝部分切除术"},
    {"52.7x00", "胰十二指肠切除术"},
    {"32.4100", "胸腔镜肺叶切除术"},
    {"34.0401", "胸腔闭式引流术"},
    {"36.0600", "冠状动脉药物洗脱支架置入术"},
    {"37.8301", "双腔永久起搏器置入术"},
    {"88.5501", "冠状动脉造影术"},
    {"39.7901", "颅内动脉瘤栓塞术"},
    {"01.2401", "颅骨钻孔血肿引流术"},
    {"01.5901", "幕上病损切除术"},
    {"55.0401", "经皮肾镜取石术"},
    {"56.0x01", "输尿管镜下碎石取石术"},
    {"60.2901", "经尿道前列腺电切术"},
    {"57.4901", "经尿道膀胱病损电切术"},
    {"38.5901", "大隐静脉高位结扎剥脱术"},
    {"74.1x00", "子宫下段剖宫产术"},
    {"73.5901", "会阴侧切术"},
    {"73.6x00", "外阴切开术"},
    {"68.4901", "腹腔镜全子宫切除术"},
    {"65.2501", "腹腔镜卵巢囊肿剥除术"},
    {"66.0101", "输卵管切开取胚术"},
    {"69.0901", "诊断性刮宫术"},
    {"68.2901", "宫腔镜子宫内膜息肉切除术"},
    {"81.5101", "全髋关节置换术"},
    {"81.5201", "人工股骨头置换术"},
    {"81.5401", "全膝关节置换术"},
    {"79.3501", "股骨骨折切开复位内固定术"},
    {"79.3201", "桡骨骨折切开复位内固定术"},
    {"79.3601", "胫骨骨折切开复位内固定术"},
    {"80.5101", "腰椎间盘切除术"},
    {"81.0801", "腰椎后路椎间融合术"},
    {"80.2601", "膝关节镜检查"},
    {"81.6501", "经皮椎体成形术"},
    {"13.4100", "白内障超声乳化抽吸术"},
    {"13.7000", "人工晶体植入术"},
    {"14.7401", "玻璃体切割术"},
    {"12.6401", "小梁切除术"},
    {"11.3201", "翼状胬肉切除术"},
    {"15.1101", "眼外肌后徙术"},
    {"28.2x00", "扁桃体切除术"},
    {"28.6x00", "腺样体切除术"},
    {"22.6302", "鼻内镜下筛窦开放术"},
    {"21.5x00", "鼻中隔黏膜下切除术"},
    {"30.0901", "支撑喉镜下声带病损切除术"},
    {"20.0101", "鼓膜置管术"},
    {"23.1900", "牙拔除术"},
    {"24.3901", "牙龈病损切除术"},
    {"27.3101", "腭裂修补术"},
    {"76.7601", "下颌骨骨折切开复位内固定术"},
    {"26.2901", "腮腺病损切除术"},
    {"86.3x01", "皮肤病损切除术"},
    {"86.0401", "皮肤切开引流术"},
    {"86.2201", "皮肤清创术"},
    {"99.2501", "化学治疗药物注射"},
    {"92.2901", "放射治疗"},
    {"45.2301", "结肠镜检查"},
    {"45.1301", "胃镜检查"},
    {"44.4301", "内镜下胃出血止血术"},
    {"33.2201", "纤维支气管镜检查"},
    {"96.7101", "呼吸机治疗（小于96小时）"},
    {"39.9501", "血液透析"},
    {"38.9301", "中心静脉导管置入术"},
    {"41.3101", "骨髓穿刺术"},
    {"99.9201", "针刺治疗"},
    {"93.3501", "中药熏蒸治疗"},
    {"54.9101", "腹腔穿刺引流术"},
    {"03.3101", "腰椎穿刺术"},
};

// The same code may appear under several departments (I63.900 under 1 and 10, J45.900 under 1 and
// 4). Each department must hold entries that fit the ages Department sends it, or Department draws
// again.
constexpr Diagnosis kDiagnoses[] = {
    // 内科
    {"I10.x00", "原发性高血压", 1, 0, 30, 99, nullptr, 8},
    {"I11.900", "高血压性心脏病", 1, 0, 45, 99, nullptr, 10},
    {"I20.000", "不稳定型心绞痛", 1, 0, 40, 99, "88.5501", 8},
    {"I21.900", "急性心肌梗死", 1, 0, 40, 99, "36.0600", 12},
    {"I25.103", "冠状动脉粥样硬化性心脏病", 1, 0, 40, 99, "36.0600", 9},
    {"I48.x00", "心房颤动", 1, 0, 50, 99, nullptr, 8},
    {"I49.500", "病态窦房结综合征", 1, 0, 55, 99, "37.8301", 10},
    {"I50.900", "心力衰竭", 1, 0, 50, 99, nullptr, 12},
    {"I42.000", "扩张型心肌病", 1, 0, 25, 80, nullptr, 12},
    {"I26.900", "肺栓塞", 1, 0, 30, 95, nullptr, 14},
    {"I63.900", "脑梗死", 1, 0, 40, 99, nullptr, 14},
    {"I61.900", "脑出血", 1, 0, 40, 95, nullptr, 18},
    {"G45.900", "短暂性脑缺血发作", 1, 0, 40, 99, nullptr, 7},
    {"G20.x00", "帕金森病", 1, 0, 50, 99, nullptr, 10},
    {"G40.900", "癫痫", 1, 0, 15, 90, nullptr, 7},
    {"G43.900", "偏头痛", 1, 0, 15, 70, nullptr, 5},
    {"G61.000", "吉兰-巴雷综合征", 1, 0, 15, 80, nullptr, 20},
    {"J18.900", "肺炎", 1, 0, 15, 99, nullptr, 9},
    {"J44.100", "慢性阻塞性肺病伴急性加重", 1, 0, 45, 99, nullptr, 11},
    {"J45.900", "支气管哮喘", 1, 0, 15, 90, nullptr, 8},
    {"J47.x00", "支气管扩张症", 1, 0, 20, 90, "33.2201", 10},
    {"J90.x00", "胸腔积液", 1, 0, 20, 95, "34.0401", 10},
    {"J96.000", "急性呼吸衰竭", 1, 0, 40, 99, "96.7101", 15},
    {"E11.900", "2型糖尿病", 1, 0, 30, 99, nullptr, 10},
    {"E11.101", "2型糖尿病性酮症酸中毒", 1, 0, 20, 90, nullptr, 8},
    {"E10.900", "1型糖尿病", 1, 0, 15, 60, nullptr, 9},
    {"E05.900", "甲状腺功能亢进症", 1, 0, 15, 80, nullptr, 7},
    {"E03.900", "甲状腺功能减退症", 1, 0, 20, 90, nullptr, 6},
    {"E87.600", "低钾血症", 1, 0, 15, 99, nullptr, 5},
    {"K29.500", "慢性胃炎", 1, 0, 18, 90, "45.1301", 6},
    {"K25.900", "胃溃疡", 1, 0, 18, 90, "45.1301", 7},
    {"K92.200", "上消化道出血", 1, 0, 20, 99, "44.4301", 9},
    {"K70.300", "酒精性肝硬化", 1, 'M', 30, 85, nullptr, 13},
    {"K74.600", "肝硬化", 1, 0, 30, 90, "54.9101", 13},
    {"K85.900", "急性胰腺炎", 1, 0, 18, 90, nullptr, 12},
    {"K52.900", "急性胃肠炎", 1, 0, 15, 90, nullptr, 4},
    {"K51.900", "溃疡性结肠炎", 1, 0, 18, 80, "45.2301", 10},
    {"N18.500", "慢性肾脏病5期", 1, 0, 25, 95, "39.9501", 14},
    {"N04.900", "肾病综合征", 1, 0, 15, 80, nullptr, 12},
    {"N39.000", "泌尿道感染", 1, 0, 15, 99, nullptr, 7},
    {"D50.900", "缺铁性贫血", 1, 0, 15, 95, nullptr, 7},
    {"D69.300", "特发性血小板减少性紫癜", 1, 0, 15, 80, "41.3101", 10},
    {"M32.900", "系统性红斑狼疮", 1, 'F', 15, 70, nullptr, 12},
    {"M06.900", "类风湿性关节炎", 1, 0, 25, 90, nullptr, 10},
    {"M10.900", "痛风", 1, 'M', 25, 90, nullptr, 6},
    {"T42.400", "苯二氮卓类药物中毒", 1, 0, 15, 85, nullptr, 3},
    {"T60.000", "有机磷农药中毒", 1, 0, 15, 85, nullptr, 7},
    {"A41.900", "脓毒症", 1, 0, 15, 99, "38.9301", 16},
    // 外科
    {"K35.900", "急性阑尾炎", 2, 0, 6, 90, "47.0901", 6},
    {"K35.100", "急性阑尾炎伴腹膜脓肿", 2, 0, 6, 90, "47.0100", 9},
    {"K80.200", "胆囊结石", 2, 0, 20, 95, "51.2301", 6},
    {"K80.100", "胆囊结石伴慢性胆囊炎", 2, 0, 20, 95, "51.2301", 7},
    {"K80.500", "胆总管结石", 2, 0, 25, 95, "51.8801", 9},
    {"K81.000", "急性胆囊炎", 2, 0, 20, 95, "51.2301", 8},
    {"K40.900", "单侧腹股沟疝", 2, 'M', 1, 95, "53.0401", 5},
    {"K56.700", "肠梗阻", 2, 0, 15, 99, nullptr, 10},
    {"K57.300", "结肠憩室病", 2, 0, 40, 95, nullptr, 8},
    {"K61.000", "肛周脓肿", 2, 0, 15, 80, "86.0401", 6},
    {"K64.900", "混合痔", 2, 0, 18, 85, nullptr, 6},
    {"K25.500", "胃溃疡伴穿孔", 2, 0, 20, 90, "43.7x00", 12},
    {"E04.100", "甲状腺结节", 2, 0, 18, 85, "06.3901", 6},
    {"D24.x00", "乳腺良性肿瘤", 2, 'F', 15, 70, "85.2101", 4},
    {"N60.100", "乳腺囊性增生病", 2, 'F', 20, 60, "85.2101", 4},
    {"N40.x00", "前列腺增生", 2, 'M', 50, 99, "60.2901", 9},
    {"N20.000", "肾结石", 2, 0, 20, 85, "55.0401", 8},
    {"N20.100", "输尿管结石", 2, 0, 18, 85, "56.0x01", 6},
    {"N43.300", "睾丸鞘膜积液", 2, 'M', 1, 80, nullptr, 5},
    {"N45.900", "睾丸炎", 2, 'M', 12, 70, nullptr, 6},
    {"I83.900", "下肢静脉曲张", 2, 0, 30, 85, "38.5901", 7},
    {"I70.201", "下肢动脉硬化闭塞症", 2, 0, 50, 95, nullptr, 12},
    {"S06.500", "创伤性硬膜下血肿", 2, 0, 5, 95, "01.2401", 15},
    {"S06.000", "脑震荡", 2, 0, 3, 90, nullptr, 5},
    {"I67.100", "颅内动脉瘤", 2, 0, 30, 80, "39.7901", 14},
    {"S27.000", "创伤性气胸", 2, 0, 15, 85, "34.0401", 9},
    {"S36.000", "脾破裂", 2, 0, 10, 80, nullptr, 12},
    {"T31.100", "烧伤（体表10%-19%）", 2, 0, 1, 90, "86.2201", 20},
    {"L02.400", "下肢皮肤脓肿", 2, 0, 5, 90, "86.0401", 7},
    {"T81.401", "手术后切口感染", 2, 0, 15, 95, "86.2201", 10},
    {"K43.900", "腹壁切口疝", 2, 0, 30, 90, "53.6101", 7},
    {"R10.400", "腹痛", 2, 0, 10, 90, nullptr, 4},
    // 妇产科
    {"O80.000", "单胎顺产", 3, 'F', 18, 45, "73.5901", 4},
    {"O82.000", "单胎剖宫产", 3, 'F', 18, 45, "74.1x00", 6},
    {"O34.201", "瘢痕子宫妊娠", 3, 'F', 22, 45, "74.1x00", 6},
    {"O42.900", "胎膜早破", 3, 'F', 18, 45, "73.6x00", 4},
    {"O14.900", "子痫前期", 3, 'F', 18, 45, "74.1x00", 8},
    {"O24.400", "妊娠期糖尿病", 3, 'F', 20, 45, nullptr, 5},
    {"O32.100", "臀先露", 3, 'F', 18, 45, "74.1x00", 5},
    {"O60.100", "早产", 3, 'F', 18, 45, nullptr, 6},
    {"O00.101", "输卵管妊娠", 3, 'F', 18, 45, "66.0101", 6},
    {"O03.900", "自然流产", 3, 'F', 16, 45, "69.0901", 3},
    {"O21.000", "妊娠剧吐", 3, 'F', 18, 42, nullptr, 5},
    {"O72.100", "产后出血", 3, 'F', 18, 45, nullptr, 6},
    {"D25.900", "子宫平滑肌瘤", 3, 'F', 25, 60, "68.4901", 7},
    {"N83.200", "卵巢囊肿", 3, 'F', 15, 60, "65.2501", 5},
    {"N80.100", "卵巢子宫内膜异位症", 3, 'F', 20, 50, "65.2501", 6},
    {"N84.000", "子宫内膜息肉", 3, 'F', 25, 65, "68.2901", 3},
    {"N70.900", "盆腔炎", 3, 'F', 18, 60, nullptr, 7},
    {"N81.400", "子宫脱垂", 3, 'F', 45, 90, "68.4901", 9},
    {"N93.900", "异常子宫出血", 3, 'F', 14, 55, "69.0901", 4},
    {"N87.100", "宫颈中度非典型增生", 3, 'F', 20, 60, nullptr, 4},
    {"N97.900", "女性不孕症", 3, 'F', 22, 45, nullptr, 4},
    // 儿科
    {"P59.900", "新生儿黄疸", 4, 0, 0, 0, nullptr, 6},
    {"P07.300", "早产儿", 4, 0, 0, 0, nullptr, 18},
    {"P22.000", "新生儿呼吸窘迫综合征", 4, 0, 0, 0, "96.7101", 15},
    {"P23.900", "新生儿肺炎", 4, 0, 0, 0, nullptr, 8},
    {"P36.900", "新生儿败血症", 4, 0, 0, 0, nullptr, 12},
    {"J18.000", "支气管肺炎", 4, 0, 0, 14, nullptr, 7},
    {"J20.900", "急性支气管炎", 4, 0, 0, 14, nullptr, 5},
    {"J21.900", "急性毛细支气管炎", 4, 0, 0, 2, nullptr, 6},
    {"J06.900", "急性上呼吸道感染", 4, 0, 0, 14, nullptr, 4},
    {"J03.900", "急性扁桃体炎", 4, 0, 1, 14, nullptr, 4},
    {"J05.000", "急性喉炎", 4, 0, 0, 6, nullptr, 4},
    {"J45.900", "支气管哮喘", 4, 0, 2, 14, nullptr, 6},
    {"A08.001", "轮状病毒性肠炎", 4, 0, 0, 5, nullptr, 4},
    {"A09.900", "感染性腹泻", 4, 0, 0, 14, nullptr, 4},
    {"B08.401", "手足口病", 4, 0, 0, 6, nullptr, 5},
    {"R56.001", "热性惊厥", 4, 0, 0, 6, nullptr, 3},
    {"D69.000", "过敏性紫癜", 4, 0, 2, 14, nullptr, 8},
    {"N04.900", "肾病综合征", 4, 0, 1, 14, nullptr, 10},
    {"G40.900", "癫痫", 4, 0, 0, 14, nullptr, 6},
    {"E86.x00", "脱水", 4, 0, 0, 8, nullptr, 3},
    {"K59.000", "便秘", 4, 0, 0, 14, nullptr, 3},
    {"Q21.100", "房间隔缺损", 4, 0, 0, 14, nullptr, 6},
    {"I40.900", "急性病毒性心肌炎", 4, 0, 1, 14, nullptr, 12},
    {"B27.901", "传染性单核细胞增多症", 4, 0, 1, 14, nullptr, 8},
    {"K35.900", "急性阑尾炎", 4, 0, 4, 14, "47.0901", 6},
    {"T17.800", "气管异物", 4, 0, 0, 6, "33.2201", 4},
    {"E34.300", "矮小症", 4, 0, 3, 14, nullptr, 3},
    // 骨科
    {"S72.000", "股骨颈骨折", 5, 0, 50, 99, "81.5201", 14},
    {"S72.100", "股骨粗隆间骨折", 5, 0, 55, 99, "79.3501", 14},
    {"S72.300", "股骨干骨折", 5, 0, 5, 90, "79.3501", 15},
    {"S52.500", "桡骨远端骨折", 5, 0, 5, 95, "79.3201", 7},
    {"S82.200", "胫骨干骨折", 5, 0, 8, 90, "79.3601", 12},
    {"S82.800", "踝关节骨折", 5, 0, 12, 90, "79.3601", 10},
    {"S42.000", "锁骨骨折", 5, 0, 3, 90, nullptr, 6},
    {"S32.000", "腰椎骨折", 5, 0, 15, 95, "81.6501", 10},
    {"S83.200", "半月板撕裂", 5, 0, 15, 70, "80.2601", 5},
    {"S83.500", "膝关节前交叉韧带断裂", 5, 0, 15, 60, "80.2601", 6},
    {"M17.900", "膝关节骨关节病", 5, 0, 50, 95, "81.5401", 12},
    {"M16.900", "髋关节骨关节病", 5, 0, 50, 95, "81.5101", 13},
    {"M87.051", "股骨头缺血性坏死", 5, 0, 25, 85, "81.5101", 13},
    {"M51.202", "腰椎间盘突出", 5, 0, 20, 85, "80.5101", 9},
    {"M48.061", "腰椎管狭窄", 5, 0, 45, 95, "81.0801", 12},
    {"M47.201", "神经根型颈椎病", 5, 0, 30, 90, nullptr, 9},
    {"M80.000", "绝经后骨质疏松伴病理性骨折", 5, 'F', 50, 99, "81.6501", 10},
    {"M75.100", "肩袖损伤", 5, 0, 30, 85, nullptr, 7},
    {"M65.300", "扳机指", 5, 0, 30, 85, nullptr, 2},
    {"M86.900", "骨髓炎", 5, 0, 3, 85, nullptr, 20},
    {"S62.600", "指骨骨折", 5, 0, 10, 80, nullptr, 4},
    // 眼科
    {"H25.900", "老年性白内障", 6, 0, 55, 99, "13.4100", 4},
    {"H26.900", "白内障", 6, 0, 40, 99, "13.4100", 4},
    {"H40.200", "原发性闭角型青光眼", 6, 0, 40, 95, "12.6401", 7},
    {"H33.000", "孔源性视网膜脱离", 6, 0, 20, 85, "14.7401", 8},
    {"H35.000", "糖尿病性视网膜病变", 6, 0, 35, 90, "14.7401", 7},
    {"H43.100", "玻璃体积血", 6, 0, 30, 90, "14.7401", 7},
    {"H11.000", "翼状胬肉", 6, 0, 30, 90, "11.3201", 3},
    {"H50.000", "共同性内斜视", 6, 0, 3, 40, "15.1101", 3},
    {"H16.000", "角膜溃疡", 6, 0, 10, 90, nullptr, 10},
    {"H20.000", "急性虹膜睫状体炎", 6, 0, 15, 80, nullptr, 7},
    {"S05.300", "眼球穿通伤", 6, 0, 3, 80, nullptr, 9},
    {"H34.100", "视网膜中央动脉阻塞", 6, 0, 45, 95, nullptr, 8},
    // 耳鼻喉科
    {"J35.000", "慢性扁桃体炎", 7, 0, 4, 60, "28.2x00", 5},
    {"J35.200", "腺样体肥大", 7, 0, 2, 12, "28.6x00", 4},
    {"J32.900", "慢性鼻窦炎", 7, 0, 12, 85, "22.6302", 6},
    {"J33.900", "鼻息肉", 7, 0, 15, 85, "22.6302", 6},
    {"J34.200", "鼻中隔偏曲", 7, 0, 16, 70, "21.5x00", 5},
    {"J38.100", "声带息肉", 7, 0, 18, 80, "30.0901", 4},
    {"H66.900", "中耳炎", 7, 0, 1, 80, nullptr, 6},
    {"H65.900", "分泌性中耳炎", 7, 0, 2, 60, "20.0101", 3},
    {"H91.200", "突发性耳聋", 7, 0, 15, 85, nullptr, 10},
    {"H81.100", "良性阵发性位置性眩晕", 7, 0, 30, 90, nullptr, 5},
    {"J36.x00", "扁桃体周围脓肿", 7, 0, 10, 70, nullptr, 6},
    {"G47.300", "阻塞性睡眠呼吸暂停", 7, 0, 25, 80, nullptr, 4},
    {"T18.100", "食管异物", 7, 0, 1, 95, nullptr, 3},
    // 口腔科
    {"K01.100", "阻生牙", 8, 0, 16, 60, "23.1900", 2},
    {"K04.700", "根尖周脓肿", 8, 0, 6, 85, nullptr, 4},
    {"K05.300", "慢性牙周炎", 8, 0, 25, 90, "24.3901", 3},
    {"K12.200", "口底蜂窝织炎", 8, 0, 5, 90, nullptr, 9},
    {"K09.000", "颌骨囊肿", 8, 0, 10, 80, nullptr, 6},
    {"D11.000", "腮腺良性肿瘤", 8, 0, 18, 85, "26.2901", 7},
    {"Q35.900", "腭裂", 8, 0, 0, 6, "27.3101", 8},
    {"Q36.900", "唇裂", 8, 0, 0, 3, nullptr, 7},
    {"S02.600", "下颌骨骨折", 8, 0, 10, 80, "76.7601", 9},
    {"K13.200", "口腔黏膜白斑", 8, 0, 30, 90, nullptr, 4},
    // 皮肤科
    {"L40.000", "寻常型银屑病", 9, 0, 12, 90, nullptr, 14},
    {"L51.900", "多形红斑", 9, 0, 5, 85, nullptr, 9},
    {"L51.101", "重症多形红斑", 9, 0, 5, 85, nullptr, 15},
    {"B02.900", "带状疱疹", 9, 0, 20, 99, nullptr, 9},
    {"L10.900", "天疱疮", 9, 0, 30, 90, nullptr, 20},
    {"L12.000", "大疱性类天疱疮", 9, 0, 55, 99, nullptr, 18},
    {"L30.900", "湿疹", 9, 0, 0, 90, nullptr, 8},
    {"L50.900", "荨麻疹", 9, 0, 3, 90, nullptr, 5},
    {"L03.100", "下肢蜂窝织炎", 9, 0, 10, 95, nullptr, 9},
    {"A46.x00", "丹毒", 9, 0, 15, 95, nullptr, 8},
    {"L27.000", "药物性皮炎", 9, 0, 5, 95, nullptr, 9},
    {"D23.900", "皮肤良性肿瘤", 9, 0, 10, 85, "86.3x01", 3},
    {"L93.000", "盘状红斑狼疮", 9, 'F', 20, 70, nullptr, 10},
    // 中医科 (with a traditional-medicine disease and syndrome code)
    {"I63.900", "脑梗死", 10, 0, 45, 99, "99.9201", 15},
    {"M54.500", "腰痛", 10, 0, 25, 90, "99.9201", 10},
    {"M47.201", "神经根型颈椎病", 10, 0, 30, 90, "99.9201", 10},
    {"G51.000", "面神经麻痹", 10, 0, 10, 90, "99.9201", 12},
    {"R42.x00", "眩晕", 10, 0, 30, 95, nullptr, 8},
    {"G47.000", "失眠", 10, 0, 25, 90, nullptr, 9},
    {"K59.000", "功能性便秘", 10, 0, 20, 95, nullptr, 8},
    {"J44.100", "慢性阻塞性肺病伴急性加重", 10, 0, 50, 99, nullptr, 12},
    {"I10.x00", "原发性高血压", 10, 0, 40, 99, nullptr, 10},
    {"E11.900", "2型糖尿病", 10, 0, 35, 99, nullptr, 12},
    {"M19.900", "骨关节炎", 10, 0, 45, 95, "93.3501", 11},
    {"N94.600", "痛经", 10, 'F', 14, 45, nullptr, 6},
    // 传染科
    {"A15.000", "肺结核", 11, 0, 12, 95, nullptr, 18},
    {"A16.700", "原发性肺结核", 11, 0, 1, 20, nullptr, 16},
    {"B18.100", "慢性乙型病毒性肝炎", 11, 0, 15, 85, nullptr, 14},
    {"B18.200", "慢性丙型病毒性肝炎", 11, 0, 20, 85, nullptr, 12},
    {"B15.900", "甲型病毒性肝炎", 11, 0, 3, 70, nullptr, 12},
    {"B17.200", "戊型病毒性肝炎", 11, 0, 20, 85, nullptr, 13},
    {"A90.x00", "登革热", 11, 0, 5, 85, nullptr, 7},
    {"A01.000", "伤寒", 11, 0, 3, 80, nullptr, 12},
    {"A03.900", "细菌性痢疾", 11, 0, 1, 90, nullptr, 6},
    {"B01.900", "水痘", 11, 0, 1, 40, nullptr, 6},
    {"B05.900", "麻疹", 11, 0, 0, 30, nullptr, 7},
    {"B26.900", "流行性腮腺炎", 11, 0, 3, 30, nullptr, 6},
    {"A27.900", "钩端螺旋体病", 11, 0, 10, 75, nullptr, 9},
    {"A39.000", "流行性脑脊髓膜炎", 11, 0, 1, 40, "03.3101", 12},
    {"B20.900", "人类免疫缺陷病毒病", 11, 0, 18, 80, nullptr, 15},
    {"J10.100", "流行性感冒", 11, 0, 1, 99, nullptr, 5},
    {"A75.300", "恙虫病", 11, 0, 10, 85, nullptr, 8},
    {"B65.200", "日本血吸虫病", 11, 0, 15, 85, nullptr, 10},
    // 肿瘤科
    {"C34.900", "肺恶性肿瘤", 12, 0, 35, 95, "99.2501", 10},
    {"C34.101", "右肺上叶恶性肿瘤", 12, 0, 35, 95, "32.4100", 13},
    {"C16.900", "胃恶性肿瘤", 12, 0, 35, 95, "43.7x00", 14},
    {"C18.900", "结肠恶性肿瘤", 12, 0, 35, 95, "45.7302", 14},
    {"C20.x00", "直肠恶性肿瘤", 12, 0, 35, 95, "48.6301", 14},
    {"C22.000", "肝细胞癌", 12, 0, 30, 90, "50.2201", 13},
    {"C25.000", "胰头恶性肿瘤", 12, 0, 40, 90, "52.7x00", 18},
    {"C15.900", "食管恶性肿瘤", 12, 0, 40, 95, "99.2501", 12},
    {"C11.900", "鼻咽恶性肿瘤", 12, 0, 20, 85, "92.2901", 20},
    {"C50.900", "乳腺恶性肿瘤", 12, 'F', 25, 95, "85.4301", 11},
    {"C53.900", "宫颈恶性肿瘤", 12, 'F', 25, 90, "92.2901", 15},
    {"C54.100", "子宫内膜恶性肿瘤", 12, 'F', 35, 90, "68.4901", 12},
    {"C56.x00", "卵巢恶性肿瘤", 12, 'F', 20, 90, "99.2501", 10},
    {"C61.x00", "前列腺恶性肿瘤", 12, 'M', 50, 99, "99.2501", 9},
    {"C67.900", "膀胱恶性肿瘤", 12, 0, 40, 95, "57.4901", 9},
    {"C64.x00", "肾恶性肿瘤", 12, 0, 30, 90, nullptr, 12},
    {"C73.x00", "甲状腺恶性肿瘤", 12, 0, 15, 85, "06.4x00", 7},
    {"C71.900", "脑恶性肿瘤", 12, 0, 5, 85, "01.5901", 18},
    {"C83.300", "弥漫大B细胞淋巴瘤", 12, 0, 15, 90, "99.2501", 10},
    {"C90.000", "多发性骨髓瘤", 12, 0, 40, 95, "99.2501", 12},
    {"C92.000", "急性髓系白血病", 12, 0, 1, 90, "41.3101", 25},
    {"C91.000", "急性淋巴细胞白血病", 12, 0, 1, 70, "41.3101", 25},
    {"C79.500", "骨继发恶性肿瘤", 12, 0, 30, 95, "92.2901", 12},
    {"C78.700", "肝继发恶性肿瘤", 12, 0, 30, 95, "99.2501", 10},
    {"Z51.102", "肿瘤化学治疗疗程", 12, 0, 15, 90, "99.2501", 5},
    {"Z51.001", "肿瘤放射治疗疗程", 12, 0, 15, 90, "92.2901", 12},
};

// Diagnoses that accompany the main one (other diagnoses 1 and 2).
constexpr Diagnosis kComorbidities[] = {
    {"I10.x00", "原发性高血压", 0, 0, 35, 99, nullptr, 0},
    {"E11.900", "2型糖尿病", 0, 0, 35, 99, nullptr, 0},
    {"E78.500", "高脂血症", 0, 0, 30, 99, nullptr, 0},
    {"I25.103", "冠状动脉粥样硬化性心脏病", 0, 0, 45, 99, nullptr, 0},
    {"I48.x00", "心房颤动", 0, 0, 55, 99, nullptr, 0},
    {"N18.300", "慢性肾脏病3期", 0, 0, 50, 99, nullptr, 0},
    {"K76.000", "脂肪肝", 0, 0, 25, 85, nullptr, 0},
    {"D64.900", "贫血", 0, 0, 0, 99, nullptr, 0},
    {"E87.600", "低钾血症", 0, 0, 0, 99, nullptr, 0},
    {"E66.900", "肥胖症", 0, 0, 10, 80, nullptr, 0},
    {"M81.900", "骨质疏松", 0, 0, 50, 99, nullptr, 0},
    {"J44.900", "慢性阻塞性肺病", 0, 0, 45, 99, nullptr, 0},
    {"I69.300", "陈旧性脑梗死", 0, 0, 50, 99, nullptr, 0},
    {"B18.100", "慢性乙型病毒性肝炎", 0, 0, 18, 90, nullptr, 0},
    {"E03.900", "甲状腺功能减退症", 0, 0, 20, 99, nullptr, 0},
    {"F32.900", "抑郁发作", 0, 0, 15, 95, nullptr, 0},
    {"N40.x00", "前列腺增生", 0, 'M', 55, 99, nullptr, 0},
    {"N95.100", "绝经期综合征", 0, 'F', 45, 60, nullptr, 0},
    {"O99.000", "妊娠合并贫血", 0, 'F', 18, 45, nullptr, 0},
    {"E44.000", "中度蛋白质-能量营养不良", 0, 0, 0, 14, nullptr, 0},
    {"J06.900", "急性上呼吸道感染", 0, 0, 0, 99, nullptr, 0},
    {"L30.900", "湿疹", 0, 0, 0, 14, nullptr, 0},
};

// Traditional-medicine diseases and syndromes of the traditional-medicine department.
constexpr const char* kTcmDiseases[] = {"BNG080", "BNV090", "BNS150", "BGS000", "BNW010",
                                        "BNP070", "BNX050", "BEM010", "BFY040", "BNF040"};
// A row of department 10 gets one disease from the list above and, drawn on its own, one syndrome
// from this one.
constexpr const char* kTcmSyndromes[] = {"ZBMR10", "ZYVXP0", "ZZXRT0", "ZBQRT0", "ZBZVH0",
                                         "ZYQYS0", "ZZFL10", "ZBTZT0", "ZYYXC0", "ZBMJ10"};
// External causes of injuries (falls, traffic, blows, burns) and of poisonings.
constexpr const char* kInjuryCauses[] = {"W19.x00", "W01.x00", "V43.500", "V29.900", "W10.x00",
                                         "W23.x00", "W20.x00", "V87.700", "X00.x00", "W54.x00"};
// Every poisoning cause begins with X, which the demo test requires for diagnoses from T36 to T65.
constexpr const char* kPoisoningCauses[] = {"X44.x00", "X48.x00", "X61.x00", "X68.x00"};

// Surnames, most frequent first; compound ones are drawn apart.
constexpr std::string_view kSurnames =
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹"
    "彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金"
    "石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵"
    "万钱严覃武戴莫孔向汤常温康施文牛樊葛邢安齐易乔伍庞颜倪庄聂章"
    "鲁岳翟殷詹申欧耿关兰焦俞左柳甘祝包宁尚符舒阮柯纪梅童凌毕单季"
    "裴霍涂成苗谷盛曲翁冉骆蓝路游辛靳管柴蒙鲍华喻祁蒲房滕屈饶解牟"
    "艾尤阳时穆农司卓古吉缪简车项连芦麦褚娄窦戚岑景党宫费卜冷晏席"
    "卫米柏宗瞿桂全佟应臧闵苟邬边卞姬师和仇栾隋商刁沙荣巫寇桑郎甄"
    "丛仲虞敖巩明佘池查麻苑迟邝官封谈匡鞠惠荆乐冀郁胥南班储原栗燕"
    "楚鄢劳谌奚皮粟冼蔺楼盘满闻位厉伊仝区郜海阚花权强帅屠豆朴盖练"
    "廉禹井祖漆巴丰支卿国狄平计索宣晋相初门云容敬来扈晁芮都普阙浦"
    "戈伏鹿薄邸雍辜羊阿乌母裘亓修邰赫杭况那宿鲜印逯隆茹诸战慕危玉"
    "银亢嵇公哈湛宾戎勾茅利於呼居揭干但尉冶斯元束檀衣信展阴昝智幸"
    "奉植衡富尧闭由郦逄仉笪鄂濮牧蔚隗璩訾钭暨殳酆琴邴糜荀靖毋郏郗"
    "蒯麴";
// Drawn for 1.5 percent of names, uniformly, instead of a single-character surname.
constexpr const char* kCompoundSurnames[] = {"欧阳", "司马", "上官", "诸葛", "东方", "皇甫",
                                             "尉迟", "公孙", "慕容", "长孙", "宇文", "司徒",
                                             "夏侯", "令狐", "端木", "西门", "南宫", "独孤"};
// Characters of given names: the usual ones of women's and of men's names,
// most frequent first, and rarer ones that either may carry.
constexpr std::string_view kFemaleGivenChars =
    "芳娜秀英敏静丽艳娟兰霞桂玉萍红娥玲芬燕彩春菊凤洁梅琳素云莲真"
    "环雪爱妹香月莺媛瑞佳琼勤珍贞莉娣叶璧璐娅琦晶妍茜秋珊莎锦黛青"
    "倩婷姣婉娴瑾颖露瑶怡婵雁蓓仪荷丹蓉眉君琴蕊薇菁梦岚苑婕馨瑗琰"
    "韵融园艺咏卿澜纯毓悦昭冰爽琬茗羽希欣飘育滢馥筠柔竹霭凝晓欢霄"
    "枫芸菲寒伊亚宜可舒影荔思慧巧美淑惠珠翠雅芝夏冬雨晴杏桃李梨柳"
    "蕙蕾萱茹苗茵";
// Drawn through Skewed, so the front of this list, like that of the female list, turns up far more
// often.
constexpr std::string_view kMaleGivenChars =
    "伟强磊军洋勇杰涛明超平刚华荣凡嘉聪宁毅俊峰东文辉力永健世广志"
    "义兴良海山仁波贵福生龙元全国胜学祥才发武新利清飞彬富顺信子昌"
    "成康星光天达安岩中茂进林有坚和彪博诚先敬震振壮会群豪心邦承乐"
    "绍功松善厚庆民友裕河哲江浩亮政谦亨奇固之轮翰朗伯宏言若鸣朋斌"
    "梁栋维启克伦翔旭鹏泽晨辰士以建家致树炎德行时泰盛雄琛钧冠策腾"
    "楠榕风航弘金银宝珑钢铁根柱石木水火土阳昊晖曦恒锋锐铭钊钰坤乾"
    "彦斐骏驰骋骅骐骥鹤鹰鸿雀凰麟虎豹熊鹿柏桦梓桐杉樟榆槐";
// Either sex may draw from this list. GivenChar takes it for about 12 percent of given-name
// characters.
constexpr std::string_view kRareGivenChars =
    "婧琨珏珂琪璇瑛瑜璞瑭珩玮昱晔晗昕暄煜炜烨焘熠淼沅泓洵浚渊湘潇"
    "澍濠灏翊翎羿骞麒鹭鸾鹂芊芷荞莜菡蓁蔚蘅岑崧嵘峥嵩巍锟镛铠锴筱"
    "箐篁笙簪嫣妤姝娉嫦佶俣侃倬傲儒劭勖啸埙堇墨奕孜宸宥寅峤恺悌懋"
    "戬昀昶晟暾朔杳枢柘栩棣楷樾檀歆汐沐沣溥漪澈濂炅煦熙燮琅琮璩甄"
    "皓睿砚祺禹穹笃篆纾缙翱耘胤臻舜芮荃莘萁葳蓥蔺蕤衍觐跃轩迪逸邈"
    "郗铎镌阗霁霈靖韬颀颢飒骁鲲鼎苡苒茯菀萋葭蔻蘩薏芩芪荪莞菖蓠赓"
    "旃昙晏晷暝曜曛杲杪枥柽栎桢桧梧棠椿楸榛槿橙檗檩殊汶泠泫洙洮浔"
    "涓淙淦渝湄溱滟漱潍澄濯瀚瀛炯烁焱煊熹燧珈珐珞琏琚瑁璀璋璨瓒甫"
    "畅疆皎盈睦瞻矶砺碧磐祉祜祯禄禧穆窈竣笠筝箫篪簧粲紫絮纶绮缇缨"
    "缪羲翕翡翩翮耀聿胥舫芎芗芙芫芾苓苕苘茉荀荟莒萃萦葆蓟蔷蕴薰藜"
    "虞蛟衡裳褚觅誉谌谧谨豫贤赫赭轶辂逍遥邃郁酩醇钦钤铂铉锃锵锷镝"
    "镭阑陶隽雯霓霏霖靓韫韶颐飙驹骊骧髦鲁鳌鸥鹃鹄鹊麓黎";
// Components that head radical groups of the GB2312 set: never part of a name.
constexpr std::string_view kRadicals =
    "丨丿丶亅乚亠亻冂冖冫凵刂勹匚卩厶廴彐彡彳忄扌攵灬爫犭疒礻禸纟艹虍衤讠辶阝钅饣丬乛";

// Where patients live: the hospital's city and province first, then
// people from elsewhere.
constexpr const char* kCityDistricts[] = {
    "福建省福州市鼓楼区", "福建省福州市台江区", "福建省福州市仓山区", "福建省福州市晋安区",
    "福建省福州市马尾区", "福建省福州市长乐区", "福建省厦门市思明区", "福建省厦门市湖里区",
    "福建省厦门市集美区", "福建省泉州市鲤城区", "福建省泉州市丰泽区", "福建省莆田市城厢区",
    "福建省莆田市荔城区", "福建省漳州市芗城区", "福建省南平市延平区", "福建省三明市三元区",
    "福建省龙岩市新罗区", "福建省宁德市蕉城区", "江西省南昌市东湖区", "浙江省温州市鹿城区",
    "重庆市万州区",       "广东省汕头市潮阳区", "湖南省长沙市岳麓区", "四川省成都市武侯区"};
// Rural addresses begin with one of these, followed by a village and a house number.
constexpr const char* kCountyTowns[] = {
    "福建省福州市闽侯县南屿镇",   "福建省福州市闽侯县上街镇",   "福建省福州市闽侯县青口镇",
    "福建省福州市闽侯县祥谦镇",   "福建省福州市闽侯县甘蔗街道", "福建省福州市闽侯县白沙镇",
    "福建省福州市闽侯县竹岐乡",   "福建省福州市连江县敖江镇",   "福建省福州市连江县丹阳镇",
    "福建省福州市连江县官坂镇",   "福建省福州市罗源县起步镇",   "福建省福州市罗源县松山镇",
    "福建省福州市闽清县梅城镇",   "福建省福州市闽清县坂东镇",   "福建省福州市永泰县樟城镇",
    "福建省福州市永泰县嵩口镇",   "福建省福州市平潭县潭城镇",   "福建省福州市福清市龙田镇",
    "福建省福州市福清市江阴镇",   "福建省福州市福清市渔溪镇",   "福建省福州市福清市高山镇",
    "福建省福州市长乐区潭头镇",   "福建省福州市长乐区金峰镇",   "福建省福州市长乐区江田镇",
    "福建省宁德市福安市赛岐镇",   "福建省宁德市福鼎市点头镇",   "福建省宁德市霞浦县三沙镇",
    "福建省宁德市古田县大桥镇",   "福建省宁德市屏南县双溪镇",   "福建省宁德市寿宁县犀溪乡",
    "福建省宁德市周宁县咸村镇",   "福建省宁德市柘荣县富溪镇",   "福建省南平市建瓯市东游镇",
    "福建省南平市邵武市和平镇",   "福建省南平市武夷山市星村镇", "福建省南平市浦城县仙阳镇",
    "福建省南平市光泽县寨里镇",   "福建省南平市政和县镇前镇",   "福建省南平市松溪县郑墩镇",
    "福建省三明市永安市贡川镇",   "福建省三明市尤溪县洋中镇",   "福建省三明市大田县均溪镇",
    "福建省三明市将乐县万全乡",   "福建省三明市泰宁县朱口镇",   "福建省三明市宁化县石壁镇",
    "福建省三明市清流县嵩溪镇",   "福建省三明市明溪县瀚仙镇",   "福建省泉州市晋江市安海镇",
    "福建省泉州市南安市水头镇",   "福建省泉州市惠安县崇武镇",   "福建省泉州市安溪县龙门镇",
    "福建省泉州市永春县蓬壶镇",   "福建省泉州市德化县浔中镇",   "福建省莆田市仙游县榜头镇",
    "福建省漳州市漳浦县旧镇镇",   "福建省漳州市诏安县四都镇",   "福建省漳州市东山县铜陵镇",
    "福建省漳州市平和县坂仔镇",   "福建省漳州市南靖县书洋镇",   "福建省龙岩市长汀县濯田镇",
    "福建省龙岩市上杭县古田镇",   "福建省龙岩市连城县冠豸镇",   "福建省龙岩市武平县岩前镇",
    "江西省赣州市于都县罗坳镇",   "四川省达州市宣汉县南坝镇",   "贵州省毕节市大方县羊场镇",
    "河南省信阳市固始县陈淋子镇", "安徽省阜阳市临泉县杨桥镇",   "湖北省黄冈市蕲春县漕河镇",
    "云南省昭通市镇雄县芒部镇",   "甘肃省天水市秦安县兴国镇",   "广西壮族自治区玉林市博白县沙河镇"};
// Urban addresses put one of these roads after a city district.
constexpr const char* kRoads[] = {
    "五四路",   "杨桥中路", "古田路",   "六一北路", "八一七中路", "华林路",   "湖东路", "鼓屏路",
    "铜盘路",   "白马北路", "工业路",   "国货西路", "江滨西大道", "福新中路", "福马路", "连江中路",
    "长乐南路", "金山大道", "浦上大道", "首山路",   "则徐大道",   "学府南路", "上渡路", "群众路",
    "宝龙路",   "洪山路",   "梅峰路",   "树兵路",   "温泉支路",   "北环中路", "湖滨路", "屏西路",
    "斗池路",   "新店路",   "岳峰路",   "鹤林路",   "象园路",     "塔头路",   "秀峰路", "嘉禾路",
    "中山路",   "思明南路", "厦禾路",   "仙岳路",   "丰泽街",     "刺桐路",   "泉秀路", "温陵路",
    "九一路",   "延陵路",   "胜利街",   "腾飞路",   "迎宾大道",   "解放路",   "人民路", "建设路",
    "和平街",   "文化路",   "新华路",   "滨江路",   "东大路",     "西门街",   "环城路", "府前路",
    "青年路",   "南门兜",   "北大路",   "中华路",   "建国路",     "光明港路", "民主路", "商业街",
    "乌山路",   "道山路",   "冶山路",   "得贵路",   "茶亭街",     "达道路",   "琼东路", "鳌峰路",
    "排尾路",   "义洲路",   "帮洲路",   "瀛洲路"};
// Given to 70 percent of urban addresses, followed by a building, floor and room.
constexpr const char* kEstates[] = {
    "融侨锦江",     "三盛国际公园", "世欧王庄",   "金辉淮安半岛", "阳光城翡丽湾", "万科金域榕郡",
    "温泉公园小区", "福飞小区",     "五凤兰庭",   "屏西小区",     "凤凰新城",     "鹤林新村",
    "岳峰新村",     "福光新村",     "金山碧水",   "建发央著",     "正祥特区",     "盘屿新苑",
    "鼓山苑",       "闽江世纪城",   "融信澜郡",   "中庚香江",     "紫阳新村",     "工业新村",
    "洋下新村",     "东浦新村",     "象园新村",   "湖前新村",     "连潘新村",     "茶园新村",
    "琼东新村",     "塔头新村",     "铜盘新村",   "杨桥新村",     "北江新村",     "五四新村",
    "橘园洲花园",   "金祥小区",     "白湖亭小区", "桔园小区"};
// Each name ends in 村, which Workplace looks for when it turns a farmer's address into a
// workplace.
constexpr const char* kVillages[] = {
    "前洋村", "后屿村", "下店村", "上街村", "溪源村", "岭头村", "洋中村", "塘边村", "坑口村",
    "埔头村", "濑下村", "墩头村", "厝里村", "岐山村", "湖尾村", "兰圃村", "鳌峰村", "莲花村",
    "桃源村", "凤山村", "龙溪村", "石门村", "枫林村", "芦洋村", "竹岐村", "梧桐村", "旗山村",
    "赤岸村", "象峰村", "白沙村", "荆溪村", "洪塘村", "濂江村", "城门村", "盖山村", "螺洲村",
    "青口村", "尚干村", "营前村", "潭头村", "琅岐村", "亭江村", "宦溪村", "寿山村", "日溪村",
    "岭后村", "丹阳村", "敖江村", "蓼沿村", "梅溪村", "塔庄村", "坂东村", "樟城村", "嵩口村",
    "鳌江村", "榕桥村", "霍童村", "赤溪村", "廉村",   "漈下村", "龙潭村", "双溪村", "宝山村",
    "墘头村", "岙里村", "垄上村", "圳下村", "畲坑村", "硋窑村", "楮坪村", "漈头村", "磜头村"};
// Also used for retired people, with （退休） added after the name.
constexpr const char* kEmployers[] = {"福建省电力有限公司",
                                      "福州地铁集团",
                                      "福建海峡银行",
                                      "中国工商银行福州分行",
                                      "中国移动福建公司",
                                      "福耀玻璃工业集团",
                                      "新大陆科技集团",
                                      "福建省人民医院",
                                      "福州市鼓楼区人民政府",
                                      "福州市公安局",
                                      "国家税务总局福州市税务局",
                                      "福州港务集团",
                                      "马尾造船厂",
                                      "恒申控股集团",
                                      "永辉超市",
                                      "福州东百集团",
                                      "福建中烟工业公司",
                                      "冠城大通",
                                      "福建水泥股份公司",
                                      "福州市自来水公司",
                                      "福州市公交集团",
                                      "福建高速公路集团",
                                      "福建省广播影视集团",
                                      "福州日报社",
                                      "中国邮政福州分公司",
                                      "国网福州供电公司",
                                      "中铁二十二局",
                                      "福建建工集团",
                                      "福建星网锐捷",
                                      "瑞芯微电子",
                                      "福建实达集团",
                                      "福州万象城",
                                      "长乐力恒锦纶",
                                      "福清融侨集团",
                                      "元洪投资区管委会",
                                      "东南汽车",
                                      "福建奔驰汽车",
                                      "福州市城市管理局",
                                      "福州市环卫处",
                                      "闽侯县青口投资区",
                                      "福建农信社",
                                      "兴业银行",
                                      "中国人寿福建分公司",
                                      "福州市卫生健康委员会",
                                      "福建医科大学附属协和医院",
                                      "福州市第二医院",
                                      "福建省立医院",
                                      "鼓楼医院",
                                      "福建三钢集团",
                                      "紫金矿业",
                                      "安踏体育",
                                      "恒安集团",
                                      "盼盼食品",
                                      "达利食品",
                                      "七匹狼实业",
                                      "九牧王",
                                      "厦门航空",
                                      "福州长乐国际机场",
                                      "福州火车站",
                                      "福州市消防救援支队",
                                      "中国电信福建公司",
                                      "福建联通",
                                      "闽运集团",
                                      "福州市市场监督管理局"};
// Given as the workplace of occupation "54".
constexpr const char* kOwnBusinesses[] = {
    "个体（服装店）", "个体（餐饮）", "个体（五金店）", "个体（水果摊）", "个体（理发店）",
    "个体（小卖部）", "个体（货运）", "个体（装修）",   "个体（茶叶店）", "个体（药店）"};
// Given as the workplace of anyone aged 7 or over with occupation "31".
constexpr const char* kSchools[] = {
    "福州第一中学",     "福州第三中学",     "福州第八中学",     "福建师范大学附属中学",
    "福州外国语学校",   "福州屏东中学",     "福州格致中学",     "福州高级中学",
    "福州则徐中学",     "福州铜盘中学",     "福州实验小学",     "鼓楼第一中心小学",
    "仓山第二中心小学", "晋安岳峰中心小学", "台江第三中心小学", "钱塘小学",
    "福州大学",         "福建师范大学",     "福建医科大学",     "福建农林大学",
    "闽江学院",         "福建工程学院",     "福建中医药大学",   "福州职业技术学院"};
// Given as the workplace of children aged 3 to 6.
constexpr const char* kKindergartens[] = {"鼓楼第一幼儿园", "仓山实验幼儿园", "晋安第二幼儿园",
                                          "台江第四幼儿园", "福州市儿童学园", "马尾区幼儿园"};

// Department codes by number, with how many admissions each takes.
constexpr int kDepartmentWeight[13] = {0, 20, 14, 12, 6, 9, 5, 5, 3, 3, 6, 4, 9};

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  // The same seed always gives the same sequence of draws. Every later draw depends on how many
  // draws came before it.
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    // The state moves by a fixed step on every call, and the output is a mix of that state. No
    // output feeds back into the state.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= value < n
  int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // Inclusive at both ends. Between(7, 17) is 7 plus Below(11), which gives 7 to 17.
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  // The top 53 bits scaled into [0, 1). Chance(1.0) always holds, and Chance(0) never does.
  bool Chance(double p) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p; }
  // An index that favours the front of a list ordered by frequency.
  int Skewed(int n) {
    const double u = static_cast<double>(Next() >> 11) * 0x1.0p-53;
    // u is below 1, so u*u*u*n stays below n. The min keeps the index inside the list all the
    // same.
    return std::min(n - 1, static_cast<int>(u * u * u * n));
  }
  // The array's length comes from its type, so the draw always covers the whole table.
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[static_cast<size_t>(Below(static_cast<int>(N)))];
  }

 private:
  uint64_t state_;
};

// The characters of a UTF-8 list.
std::vector<std::string_view> Characters(std::string_view text) {
  // Splits text into one view per UTF-8 character. The views point into the given text, which must
  // outlive them, as the constexpr lists here do.
  std::vector<std::string_view> out;
  for (size_t at = 0; at < text.size();) {
    // Each step moves on by the byte length of the first character, so the loop advances only
    // while that length is not zero.
    const size_t next = core::Utf8Prefix(text.substr(at), 1).size();
    out.push_back(text.substr(at, next));
    at += next;
  }
  return out;
}

// Every character of the GB2312 set's two levels (6763), radicals left out.
std::vector<std::string> Gb2312Characters() {
  // Row 0xB0 to 0xF7 times column 0xA1 to 0xFE is 72 × 94 = 6768 code points. Skipping the five
  // past 0xF9 in row 0xD7 leaves 6763, before radicals are removed.
  std::vector<std::string> out;
  const std::vector<std::string_view> radicals = Characters(kRadicals);
  for (int row = 0xB0; row <= 0xF7; ++row)
    for (int col = 0xA1; col <= 0xFE; ++col) {
      if (row == 0xD7 && col > 0xF9) continue;  // the end of level 1 is empty
      const char gb[2] = {static_cast<char>(row), static_cast<char>(col)};
      // Each GB2312 pair is converted to UTF-8, so all_ holds strings in the same encoding as the
      // other lists.
      std::string ch = core::GbkToUtf8(std::string_view(gb, 2));
      // A linear search over the radicals for each character. This runs once per Generator.
      if (std::find(radicals.begin(), radicals.end(), ch) == radicals.end())
        out.push_back(std::move(ch));
    }
  return out;
}

struct Person {
  // mrn is 100000 plus the person's number, so record numbers start at 100001.
  std::string mrn, name, address, workplace;
  bool male = false;
  QDate born;
  // A one-character marital code. NewPerson keeps it at '1' for everyone under 20, and the demo
  // test requires '1' for children under 16.
  char marital = '1';
  std::string occupation;
  // A one-character payment code, written into the row as it is.
  char payment = '1';
  char bloodType = 0;  // index into the blood types, 0 none
};

// Turns an admission count and a day into SQL INSERT statements. One Random with a fixed seed
// makes every draw in a fixed order, so the same count and the same today_ always give the same
// statements. A change to the number or order of draws anywhere shifts every row after it.
class Generator {
 public:
  // Every character list is built once here. all_ holds every GB2312 character except the
  // radicals.
  explicit Generator(QDate today)
      : today_(today),
        surnames_(Characters(kSurnames)),
        female_(Characters(kFemaleGivenChars)),
        male_(Characters(kMaleGivenChars)),
        rare_(Characters(kRareGivenChars)),
        all_(Gb2312Characters()) {}

  // Statements is the only entry point, and each Generator is used for one call.
  std::vector<std::string> Statements(int admissions);

 private:
  template <typename List>
  const auto& Any(const List& items) {
    // Uniform over a vector, the counterpart of Random::Pick for the lists built at run time.
    return items[static_cast<size_t>(random_.Below(static_cast<int>(items.size())))];
  }
  // Checks run in order: 2 percent take any GB2312 character, 12 percent of the rest take a rare
  // one (11.76 percent overall), and the remaining 86.24 percent take a usual character of the
  // sex, skewed toward the front.
  std::string GivenChar(bool male) {
    if (random_.Chance(0.02)) return Any(all_);
    if (random_.Chance(0.12)) return std::string(Any(rare_));
    const std::vector<std::string_view>& usual = male ? male_ : female_;
    return std::string(usual[static_cast<size_t>(random_.Skewed(static_cast<int>(usual.size())))]);
  }
  // One surname followed by one given character, plus a second for 80 percent of names.
  std::string Name(bool male) {
    std::string name = random_.Chance(0.015)
                           ? std::string(random_.Pick(kCompoundSurnames))
                           : std::string(surnames_[static_cast<size_t>(
                                 random_.Skewed(static_cast<int>(surnames_.size())))]);
    name += GivenChar(male);
    if (random_.Chance(0.8)) name += GivenChar(male);
    return name;
  }
  std::string Address(bool rural);
  std::string Workplace(int age, const std::string& occupation, const std::string& address);
  Person NewPerson(int number, QDate firstAdmission, int age, int bornDaysBefore);
  int Department(bool male, int age);
  const Diagnosis* MainDiagnosis(int dept, bool male, int age, int daysOld);
  const Diagnosis* Comorbidity(bool male, int age);
  std::string Row(int id, const Person& p, int admission, QDate in, QDate out, int dept,
                  const Diagnosis& d);

  // The end of the eighteen-month window. Rows are generated relative to this day, so building on
  // another day gives different dates.
  QDate today_;
  // A fixed seed, so two Generators with the same today_ draw the same sequence.
  Random random_{0x5EED2026ull};
  std::vector<std::string_view> surnames_, female_, male_, rare_;
  std::vector<std::string> all_;
};

// Sex 0 fits either sex. Callers pass daysOld 999 when they want the newborn rule ignored.
bool Fits(const Diagnosis& d, bool male, int age, int daysOld) {
  if (d.sex == 'M' && !male) return false;
  if (d.sex == 'F' && male) return false;
  if (age < d.minAge || age > d.maxAge) return false;
  // Conditions of the newborn: the first four weeks only.
  if (d.code[0] == 'P' && daysOld > 28) return false;
  return true;
}

// Rural addresses are a county town, a village and a house number from 1 to 180. Urban ones are a
// district, a road and a number from 1 to 399, with a building, floor and room 70 percent of the
// time.
std::string Generator::Address(bool rural) {
  if (rural) {
    std::string a = random_.Pick(kCountyTowns);
    a += random_.Pick(kVillages);
    a += std::to_string(random_.Between(1, 180)) + "号";
    return a;
  }
  std::string a = random_.Pick(kCityDistricts);
  a += random_.Pick(kRoads);
  a += std::to_string(random_.Between(1, 399)) + "号";
  if (random_.Chance(0.7)) {
    a += random_.Pick(kEstates);
    const int building = random_.Between(1, 32), floor = random_.Between(1, 33);
    a += std::to_string(building) + "座" + std::to_string(floor);
    // A number from 101 to 108 with its first digit dropped gives a two-digit room. Floor 12 and
    // room 3 make "1203室".
    a += std::to_string(random_.Between(1, 8) + 100).substr(1) + "室";
  }
  return a;
}

std::string Generator::Workplace(int age, const std::string& occupation,
                                 const std::string& address) {
  // Age is checked before occupation, so children under 7 get these whatever their occupation
  // code.
  if (age < 3) return "散居儿童";
  if (age < 7) return random_.Pick(kKindergartens);
  // Occupation "31" is what NewPerson gives everyone aged 6 to 18.
  if (occupation == "31") return random_.Pick(kSchools);
  if (occupation == "27") {
    // A farmer's workplace is the village of the address.
    const size_t town = address.rfind("镇") != std::string::npos ? address.rfind("镇") + 3 : 0;
    // Occupation "27" always gets a rural address, which ends in a village from kVillages, so 村 is
    // found.
    const size_t village = address.find("村", town);
    return village == std::string::npos ? "务农" : address.substr(town, village + 3 - town);
  }
  if (occupation == "80")
    return random_.Chance(0.5) ? "退休" : std::string(random_.Pick(kEmployers)) + "（退休）";
  if (occupation == "70") return "无";
  if (occupation == "54") return random_.Pick(kOwnBusinesses);
  if (occupation == "51") return "自由职业";
  return random_.Pick(kEmployers);
}

// Builds the lasting traits of one patient. The name is set afterwards by Statements, which knows
// whether the patient is a newborn.
Person Generator::NewPerson(int number, QDate firstAdmission, int age, int bornDaysBefore) {
  Person p;
  p.mrn = std::to_string(100000 + number);
  p.male = random_.Chance(0.5);
  // Going back age years and then bornDaysBefore more days, with fewer than 365 days, makes AgeAt
  // on firstAdmission equal to age. For example, age 30 and 200 days before the admission gives
  // 30.
  p.born = firstAdmission.addYears(-age).addDays(-bornDaysBefore);
  // Keeps the birth on or before the first admission.
  if (p.born > firstAdmission) p.born = firstAdmission;
  // Nested chances split what is left. From 30 to 69: 88 percent get '2', then 40 percent of the
  // rest '3', then half of those left '4', and the others '1'.
  if (age < 20)
    p.marital = '1';
  else if (age < 30)
    p.marital = random_.Chance(0.55) ? '2' : '1';
  else if (age < 70)
    p.marital = random_.Chance(0.88)  ? '2'
                : random_.Chance(0.4) ? '3'
                : random_.Chance(0.5) ? '4'
                                      : '1';
  else
    p.marital = random_.Chance(0.65) ? '2' : random_.Chance(0.85) ? '4' : '9';
  // Under 6 gets "90" and 6 to 18 gets "31". From 60 up, 80 percent get "80". Everyone else draws
  // from kWorking.
  if (age < 6)
    p.occupation = "90";
  else if (age < 19)
    p.occupation = "31";
  else if (age >= 60 && random_.Chance(0.8))
    p.occupation = "80";
  else {
    // Repeated entries weight the draw. "27" appears 3 times in 16.
    static constexpr const char* kWorking[] = {"11", "13", "13", "17", "17", "21", "24", "24",
                                               "27", "27", "27", "51", "54", "54", "70", "90"};
    p.occupation = random_.Pick(kWorking);
    // Half of the working-age people under 23 are turned back into students.
    if (age < 23 && random_.Chance(0.5)) p.occupation = "31";
  }
  // Farmers always live rurally, and 30 percent of everyone else does too.
  const bool rural = p.occupation == "27" || random_.Chance(0.3);
  p.address = Address(rural);
  p.workplace = Workplace(age, p.occupation, p.address);
  // Each character is one equally likely outcome. '1' has 7 of 24 and '6' has 5 of 24. People
  // under 15 get only '2' or '6'.
  static constexpr std::string_view kPayments = "111111122222333345666669";
  p.payment =
      age < 15 ? (random_.Chance(0.7) ? '2' : '6')
               : kPayments[static_cast<size_t>(random_.Below(static_cast<int>(kPayments.size())))];
  // 1 to 4 index kBloodTypes in Row, and 0 writes NULL. Ninety percent have a type.
  p.bloodType = static_cast<char>(random_.Chance(0.9) ? random_.Between(1, 4) : 0);
  return p;
}

// A weighted draw over departments 1 to 12, tried up to 50 times until the department has a
// diagnosis that fits this sex and age. If none is found it falls back to 1, and MainDiagnosis
// then widens its own search.
int Generator::Department(bool male, int age) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    int weights[13];
    int total = 0;
    for (int d = 1; d <= 12; ++d) {
      weights[d] = kDepartmentWeight[d];
      // Under 15, the children's ward weighs 60, departments 1 and 3 weigh 0, and the others are
      // halved with integer division, so 5 becomes 2 and 3 becomes 1.
      if (age < 15) weights[d] = d == 4 ? 60 : (d == 1 || d == 3) ? 0 : weights[d] / 2;
      if (age >= 15 && d == 4) weights[d] = 0;
      if (male && d == 3) weights[d] = 0;
      total += weights[d];
    }
    int at = random_.Below(total);
    int dept = 1;
    while (at >= weights[dept]) at -= weights[dept++];
    // daysOld 999 ignores the four-week rule, so a department counts as fitting even when, for an
    // older baby, only its newborn codes fit by age.
    for (const Diagnosis& d : kDiagnoses)
      if (d.dept == dept && Fits(d, male, age, 999)) return dept;
  }
  return 1;
}

// Picks uniformly among the department's fitting diagnoses. If none fit, usually because the
// newborn rule excluded them, it picks from every department except obstetric codes, which keeps
// 'O' diagnoses for the obstetrics ward.
const Diagnosis* Generator::MainDiagnosis(int dept, bool male, int age, int daysOld) {
  std::vector<const Diagnosis*> fitting;
  for (const Diagnosis& d : kDiagnoses)
    if (d.dept == dept && Fits(d, male, age, daysOld)) fitting.push_back(&d);
  if (fitting.empty())
    for (const Diagnosis& d : kDiagnoses)
      if (Fits(d, male, age, daysOld) && d.code[0] != 'O') fitting.push_back(&d);
  return fitting[static_cast<size_t>(random_.Below(static_cast<int>(fitting.size())))];
}

// Skewed toward the front of kComorbidities. Returns nullptr when no entry fits the sex and age.
const Diagnosis* Generator::Comorbidity(bool male, int age) {
  std::vector<const Diagnosis*> fitting;
  for (const Diagnosis& d : kComorbidities)
    if (Fits(d, male, age, 999)) fitting.push_back(&d);
  return fitting.empty()
             ? nullptr
             : fitting[static_cast<size_t>(random_.Skewed(static_cast<int>(fitting.size())))];
}

}  // namespace

namespace {

// Doubles every single quote, the way SQL escapes it: O'x becomes 'O''x'.
std::string Quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// yyyy-MM-dd, so the dates sort correctly as text in SQL.
std::string Day(QDate d) {
  return Quote(d.toString("yyyy-MM-dd").toStdString());
}

// Adds " HH:MM:00" to the date. The 16-byte buffer holds the 9 characters and the terminator.
std::string Moment(QDate d, int hour, int minute) {
  char time[16];
  std::snprintf(time, sizeof time, " %02d:%02d:00", hour, minute);
  return Quote(d.toString("yyyy-MM-dd").toStdString() + time);
}

// Two decimals, written without quotes as a numeric literal.
std::string Money(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Age in whole years as the statistics procedure counts it.
int AgeAt(QDate born, QDate day) {
  return day.year() - born.year() -
         (day.month() < born.month() || (day.month() == born.month() && day.day() < born.day()));
}

// Result of a treatment: 1 cured, 2 improved, 3 not cured, 4 died, 9 other.
char Outcome(Random& random, int age, int dept) {
  const double died = dept == 12 ? 0.04 : age >= 75 ? 0.03 : 0.004;
  if (random.Chance(died)) return '4';
  // Below(20) never reaches the terminator. Nine '1', nine '2', one '3' and one '9' give 45, 45, 5
  // and 5 percent.
  static constexpr char kResults[] = "11111111122222222239";
  return kResults[random.Below(20)];
}

}  // namespace

// Writes one parenthesised VALUES tuple. Its values must follow the column list in Statements
// exactly, one per column and in that order. Adding or dropping a value shifts every later column.
std::string Generator::Row(int id, const Person& p, int admission, QDate in, QDate out, int dept,
                           const Diagnosis& d) {
  Random& r = random_;
  // Age at this stay, not at the first admission. Department and diagnosis were chosen with the
  // same age.
  const int age = AgeAt(p.born, in);
  // Can be 0 when the discharge was clamped to today or moved.
  const int stay = static_cast<int>(in.daysTo(out));
  std::string v = "(" + std::to_string(id) + "," + Quote(p.mrn) + "," + std::to_string(admission) +
                  "," + Quote(p.name) + "," + (p.male ? "'1'" : "'2'") + "," + Day(p.born) + ",";
  v += std::string("'") + p.marital + "',";
  // One percent of rows lose the occupation, whatever the person's code.
  v += (r.Chance(0.01) ? std::string("NULL") : Quote(p.occupation)) + ",";
  v += std::string("'") + p.payment + "',";
  // Every draw is a statement of its own: the order in which the operands
  // of one expression are evaluated is the compiler's choice.
  const int inHour = r.Between(7, 17);
  // The admission hour is 7 to 17, and the minute is drawn after the hour.
  v += Moment(in, inHour, r.Below(60)) + ",";
  char deptCode[8];
  std::snprintf(deptCode, sizeof deptCode, "%02d", dept);
  v += Quote(deptCode) + ",";
  const int outHour = r.Between(8, 16);
  v += Moment(out, outHour, r.Below(60)) + ",";
  // A few patients move to a department that takes anyone.
  if (r.Chance(0.03)) {
    static constexpr const char* kTakesAnyone[] = {"01", "02", "12"};
    v += Quote(r.Pick(kTakesAnyone)) + ",";
  } else {
    v += Quote(deptCode) + ",";
  }
  // Nested chances: 5 percent '1', then 32 percent of the rest '2', and the others '3'.
  v += std::string("'") + (r.Chance(0.05) ? '1' : r.Chance(0.32) ? '2' : '3') + "',";
  // The confirmation day is 0 to 2 days after admission, but never past the stay, so it lies
  // between admission and discharge.
  v += Day(in.addDays(std::min(stay, r.Below(3)))) + ",";
  // The admission diagnosis as the doctor wrote it, now and then still a question.
  v += Quote(std::string(d.name) + (r.Chance(0.08) ? "？" : "")) + ",";
  v += Quote(d.code) + ",";
  const char result = Outcome(r, age, dept);
  v += std::string("'") + result + "',";
  // Only department 10 rows carry the two traditional-medicine codes. Every other row writes NULL
  // for both.
  if (dept == 10) {
    v += Quote(r.Pick(kTcmDiseases)) + ",";
    v += Quote(r.Pick(kTcmSyndromes)) + ",";
  } else {
    v += "NULL,NULL,";
  }
  // From age 50 a first accompanying diagnosis comes 60 percent of the time, otherwise 20 percent.
  // A second is drawn only after a first.
  const Diagnosis* other1 = r.Chance(age >= 50 ? 0.6 : 0.2) ? Comorbidity(p.male, age) : nullptr;
  const Diagnosis* other2 = other1 && r.Chance(0.4) ? Comorbidity(p.male, age) : nullptr;
  // Drawing the same code twice leaves only the first.
  if (other2 && std::string_view(other2->code) == other1->code) other2 = nullptr;
  v += (other1 ? Quote(other1->code) + ",'" + (r.Chance(0.8) ? '2' : '3') + "'," : "NULL,NULL,");
  v += (other2 ? Quote(other2->code) + ",'" + (r.Chance(0.8) ? '2' : '3') + "'," : "NULL,NULL,");
  // Only diagnoses with a usual operation can be operated, and 85 percent of those are.
  const bool operated = d.operation && r.Chance(0.85);
  // An infection after an operation is coded as a wound infection. Without an operation it is
  // pneumonia or a urinary infection, split half and half.
  const bool infected = r.Chance(0.015);
  if (infected) {
    v += (operated ? std::string("'T81.401'") : r.Chance(0.5) ? "'J18.900'" : "'N39.000'") + ",";
    v += std::string("'") + (r.Chance(0.7) ? '1' : '2') + "',";
  } else {
    v += "NULL,NULL,";
  }
  // T36-T65 are poisonings, S and T00-T35 injuries; the others have no cause here.
  const int tNumber = d.code[0] == 'T' ? std::atoi(d.code + 1) : -1;
  // Only S codes and T codes up to 65 get an external cause, which matches the demo test's rule
  // that no other diagnosis has one.
  if (d.code[0] == 'S' || (tNumber >= 0 && tNumber <= 35))
    v += Quote(r.Pick(kInjuryCauses)) + ",";
  else if (tNumber >= 36 && tNumber <= 65)
    v += Quote(r.Pick(kPoisoningCauses)) + ",";
  else
    v += "NULL,";
  // Nested chances: 90 percent '1', then 40 percent of the rest '2', then 60 percent of what is
  // left '3', and the others '0'.
  v += std::string("'") +
       (r.Chance(0.9)   ? '1'
        : r.Chance(0.4) ? '2'
        : r.Chance(0.6) ? '3'
                        : '0') +
       "',";
  // Not operated always writes '0'. Operated rows write '1' 95 percent of the time and '3'
  // otherwise.
  v += std::string("'") + (operated ? (r.Chance(0.95) ? '1' : '3') : '0') + "',";
  // '1' only for a cancer diagnosis (code starting with C) that was operated.
  v += std::string("'") + (d.code[0] == 'C' && operated ? '1' : '0') + "',";
  // One to three rescues for 5 percent of stays and for every death. A death has one rescue fewer
  // counted as successful, so 1 rescue gives 1 and 0. The successful count never exceeds the
  // rescues, as the demo test requires.
  const int rescues = r.Chance(0.05) || result == '4' ? r.Between(1, 3) : 0;
  const int saved = result == '4' ? rescues - 1 : rescues;
  v += std::to_string(rescues) + "," + std::to_string(std::max(saved, 0)) + ",";
  if (operated) {
    // Like the confirmation day, the operation day falls 0 to 2 days after admission and within
    // the stay.
    v += Quote(d.operation) + "," + Day(in.addDays(std::min(stay, r.Below(3)))) + ",";
    // 25 characters, one picked uniformly. '1' has 12 of them.
    static constexpr char kHealing[] = "1111111111114444444722558";
    v += std::string("'") + kHealing[r.Below(25)] + "',";
  } else {
    v += "NULL,NULL,NULL,";
  }
  // A second operation of the same department, or a scope or a line.
  if (operated && r.Chance(0.12)) {
    static constexpr const char* kMinor[] = {"88.5501", "38.9301", "45.1301",
                                             "45.2301", "33.2201", "54.9101"};
    v += Quote(r.Pick(kMinor)) + ",";
  } else {
    v += "NULL,";
  }
  v += std::string("'") + (r.Chance(0.92) ? '1' : r.Chance(0.85) ? '2' : '3') + "',";
  // Costs: bed, examination, western drugs, patent drugs, herbs, checks,
  // treatment, surgery, laboratory, nursing, transfusion, anaesthesia, other.
  const bool transfused = r.Chance(operated ? 0.15 : 0.03);
  // At least one day, so a stay of 0 days is still charged for one.
  const double days = std::max(stay, 1);
  // Bed at 60 a day in department 12 and 45 elsewhere, plus examination at 12.5 a day. Eight days
  // give 360.00 and 100.00.
  v += Money(days * (dept == 12 ? 60 : 45)) + "," + Money(days * 12.5) + ",";
  const int drugsPerDay = r.Between(60, 420);
  // Western drugs are 300 plus 60 to 420 a day, plus up to 36.63 extra.
  v += Money(300 + days * drugsPerDay + r.Below(100) * 0.37) + ",";
  v += Money(r.Below(700) * 0.85) + ",";
  // Herbs cost something only in department 10. Every other department writes 0.
  v += (dept == 10 ? Money(days * r.Between(40, 160) + 0.5) : std::string("0")) + ",";
  v += Money(150 + r.Below(3000) * 0.9) + ",";
  v += Money(80 + days * r.Between(20, 90) * 0.7) + ",";
  v += (operated ? Money(1500 + r.Below(25000) * 1.2) : std::string("0")) + ",";
  v += Money(90 + r.Below(1500) * 0.55) + "," + Money(days * 20) + ",";
  v += (transfused ? Money(r.Between(1, 8) * 220.0) : std::string("0")) + ",";
  v += (operated ? Money(300 + r.Below(3000) * 0.8) : std::string("0")) + ",";
  // About one row in 29 has NULL for the other costs.
  v += (r.Chance(1.0 / 29) ? std::string("NULL") : Money(r.Below(300) * 0.6)) + ",";
  static constexpr const char* kBloodTypes[] = {"NULL", "'A'", "'B'", "'O'", "'AB'"};
  v += std::string(kBloodTypes[static_cast<int>(p.bloodType)]) + ",";
  // These six values fill the six columns after the blood type. Without a transfusion all six are
  // NULL.
  if (transfused) {
    v += "'无'," + std::to_string(r.Between(1, 6)) + ",";
    v += (r.Chance(0.3) ? std::string("1") : std::string("NULL")) + ",";
    v += std::to_string(r.Between(1, 4) * 100) + ",NULL,NULL,";
  } else {
    v += "NULL,NULL,NULL,NULL,NULL,NULL,";
  }
  // Address and workplace are sometimes NULL, which is why the demo test's row comparison wraps
  // them in IFNULL.
  v += (r.Chance(0.02) ? std::string("NULL") : Quote(p.address)) + ",";
  v += (r.Chance(0.05) ? std::string("NULL") : Quote(p.workplace)) + ")";
  return v;
}

// Returns the ICD-10 table insert, the CM3 table insert, and then the admissions in INSERT
// statements of at most 500 rows each.
std::vector<std::string> Generator::Statements(int admissions) {
  std::vector<std::string> out;
  // The code tables the rows draw from.
  std::string icd = "INSERT INTO DEMO_ICD10 (N, CODE, NAME) VALUES ";
  // Views of the codes seen so far. Comparing string_views compares characters, so a code repeated
  // under another department is written once.
  std::vector<std::string_view> seen;
  // The N of the table rows. It counts only written codes, so it runs 0, 1, 2 with no gaps.
  int n = 0;
  auto addCode = [&](const Diagnosis& d) {
    if (std::find(seen.begin(), seen.end(), d.code) != seen.end()) return;
    seen.push_back(d.code);
    icd += (n ? "," : "") + std::string("(") + std::to_string(n) + "," + Quote(d.code) + "," +
           Quote(d.name) + ")";
    ++n;
  };
  // Main diagnoses go in first, then comorbidities that have not appeared yet.
  for (const Diagnosis& d : kDiagnoses) addCode(d);
  for (const Diagnosis& d : kComorbidities) addCode(d);
  out.push_back(icd);
  std::string cm3 = "INSERT INTO DEMO_CM3 (N, CODE, NAME) VALUES ";
  // Every operation is written in table order, with N equal to its index.
  for (size_t i = 0; i < std::size(kOperations); ++i)
    cm3 += (i ? "," : "") + std::string("(") + std::to_string(i) + "," +
           Quote(kOperations[i].code) + "," + Quote(kOperations[i].name) + ")";
  out.push_back(cm3);

  // The column list. Row writes exactly one value per column, in this order.
  const std::string head =
      "INSERT INTO BA_BRSY00 (ID, BAH000, ZYCS00, BRXM00, XBBH00, CSRQ00, HYZKBH, ZY0000, YLFKFS, "
      "RYRQ00, RZKS00, CYRQ00, DQKS00, RYQKBH, QZRQ00, RYZD00, CYZYZD, CYZLJG, ZYZDZB, ZYZDZZ, "
      "CYZY01, CYZL01, CYZY02, CYZL02, YYGLZD, YYGLZL, SSZDWY, RYCYBM, SQSHBM, LCBLBM, QJCS00, "
      "CGCS00, SSM000, SSRQ00, QKYHBM, QTSSM0, BAZL00, CWF000, ZCF000, XYF000, CYF000, ZYF000, "
      "JCF000, ZLF000, SSF000, HYF000, HLF000, SXF000, MZF000, QTYLF0, XX0000, SXFY00, HXB000, "
      "XXB000, XJ0000, QX0000, SXQT00, XZZ000, GZDW00) VALUES ";
  std::string rows;
  int inStatement = 0;
  // Writes nothing when no rows are pending, so a count that is a multiple of 500 leaves no empty
  // INSERT behind.
  auto flush = [&] {
    if (inStatement) out.push_back(head + rows);
    rows.clear();
    inStatement = 0;
  };
  // 547 days back. First admissions fall from 10 days before this day to 10 days before today.
  const QDate first = today_.addDays(-547);  // eighteen months of discharges
  int id = 0;
  // One person per pass. number counts people, so the record number moves on even when a person
  // ends up with no row.
  for (int number = 1; id < admissions; ++number) {
    // Age at the first admission: a hospital's mix, the old weighing most.
    const double u = static_cast<double>(random_.Below(1000)) / 1000;
    const int age = u < 0.03   ? 0
                    : u < 0.12 ? random_.Between(1, 14)
                    : u < 0.45 ? random_.Between(15, 44)
                    : u < 0.72 ? random_.Between(45, 64)
                               : random_.Between(65, 98);
    QDate in = first.addDays(random_.Below(548) - 10);
    // Babies are born fewer than 40 days before their first admission, so most fall inside the
    // four newborn weeks.
    Person p = NewPerson(number, in, age, age == 0 ? random_.Below(40) : random_.Below(365));
    // A newborn of the first weeks is often still named after the mother.
    const bool newborn = age == 0 && p.born.daysTo(in) <= 28;
    p.name =
        newborn && random_.Chance(0.6) ? Name(false) + (p.male ? "之子" : "之女") : Name(p.male);
    if (random_.Chance(0.004)) p.name += " ";  // typed with a trailing blank
    // Nested chances: 85 percent one stay, then 70 percent of the rest two, and so on up to four.
    const int stays = random_.Chance(0.85)  ? 1
                      : random_.Chance(0.7) ? 2
                      : random_.Chance(0.7) ? 3
                                            : 4;
    // Some were in hospital before the eighteen months; a baby was not.
    int admission = age > 0 && random_.Chance(0.12) ? random_.Between(2, 5) : 1;
    // Each later admission begins 7 to 150 days after the previous discharge, so it starts after
    // that discharge and carries the higher number, as the demo test requires. The loop also ends
    // once the requested count is reached.
    for (int s = 0; s < stays && id < admissions; ++s, ++admission) {
      // No admission on or after today. A person's remaining stays are then dropped.
      if (in >= today_) break;
      // Age and days since birth are taken afresh for each stay, so a later stay can fall in
      // another age band.
      const int ageNow = AgeAt(p.born, in);
      const int dept = Department(p.male, ageNow);
      const Diagnosis& d =
          *MainDiagnosis(dept, p.male, ageNow, static_cast<int>(p.born.daysTo(in)));
      // The base stay widened by -1/3 to +1/2 of itself, with integer division, and at least 1. A
      // base of 8 gives 6 to 12.
      const int length = std::max(1, d.stay + random_.Between(-d.stay / 3, d.stay / 2));
      QDate out = in.addDays(length);
      // Stays still running are cut off at today.
      if (out > today_) out = today_;
      if (out < first) {  // admitted long before the window: it starts later
        in = in.addDays(first.daysTo(out));
        out = first;
      }
      // Ids start at 1 and rise by one with no gaps, so the last id equals the requested count.
      rows += (inStatement ? "," : "") + Row(++id, p, admission, in, out, dept, d);
      // A full statement is written out at 500 rows.
      if (++inStatement == 500) flush();
      in = out.addDays(random_.Between(7, 150));
    }
  }
  // Writes out the last, partly filled statement.
  flush();
  return out;
}

// A fresh Generator restarts the seed on every call, so the same count and day give the same
// statements. The demo test relies on this when it builds the database twice.
std::vector<std::string> DemoAdmissionStatements(int admissions, QDate today) {
  return Generator(today).Statements(admissions);
}

}  // namespace tools
