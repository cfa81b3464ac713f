// The designer's resource lines. The object descriptions replace the
// library's English ones, as a later module's lines do.
#include "designer/designer_texts.h"

#include "report/resources.h"

namespace designer {

namespace {

// The designer's resource lines as one raw string, one "key=text" pair per line, handed whole to
// the resource table by AddDesignerTexts and read back by key through Text. Some texts hold a %1
// for a count, and the band entries are keyed by band class name (TqdrMasterData, TqdrGroupFooter,
// ...). The closing delimiter sits on its own line, so the last pair also ends with a line break.
const char* const kDesignerTexts = R"(obText=文本对象
obSysText=系统文本
obLine=线条对象
obPicture=图片对象
obShape=图形对象
obSubRep=子报表对象
obBarCode=条码对象
obChart=图表对象
obBand=区段对象
obDataBand=数据区段
obRepPage=报表页
obDlgPage=对话框页
obReport=报表对象
dsTitle=报表设计器
dsUntitled=未命名
dsFile=文件(&F)
dsEdit=编辑(&E)
dsInsert=插入(&I)
dsAlign=对齐(&A)
dsView=查看(&V)
dsSave=保存(&S)
dsSaveAs=另存为(&A)...
dsPreview=预览(&P)
dsClose=关闭(&C)
dsUndo=撤消(&U)
dsRedo=重做(&R)
dsCut=剪切(&T)
dsCopy=复制(&C)
dsPaste=粘贴(&P)
dsDelete=删除(&D)
dsSelectAll=全选(&L)
dsReportProperties=报表属性(&O)
dsBringToFront=移到最前
dsSendToBack=移到最后
dsAlignLeft=左对齐
dsAlignRight=右对齐
dsAlignTop=顶端对齐
dsAlignBottom=底端对齐
dsAlignHCenter=水平居中对齐
dsAlignVCenter=垂直居中对齐
dsSameWidth=相同宽度
dsSameHeight=相同高度
dsSpreadH=水平平均分布
dsSpreadV=垂直平均分布
dsZoomIn=放大
dsZoomOut=缩小
dsGrid=显示格线
dsSnap=对齐格线
dsUnits=单位
dsCode=代码
dsInspector=对象检视器
dsProperties=属性
dsEvents=事件
dsNewHandler=新建事件处理过程
dsAddVariable=添加变量
dsEditVariable=编辑变量
dsRenameVariable=重命名变量
dsDeleteVariable=删除变量
dsVariableName=无效的变量名
dsVariableExists=变量已存在:
dsVariableExpression=表达式
dsName=名称
dsFunctions=函数
dsText=文本
dsVerticalBand=纵向区段（交叉表的列）
dsBandLeft=左边
dsBandWidth=宽度
dsCrossCells=取得的单元
dsWizardSql=SQL 语句
dsWizardSqlName=数据集名
dsWizardRunSql=执行并列出字段
dsWizardNoSql=请输入 SQL 语句
dsWizardColumns=个字段
dsWizardNoColumns=查询没有返回字段
dsFormat=格式
dsDisplayFormat=显示格式
dsFormatKind=类型
dsFormatString=格式串
dsDecimalSeparator=小数点
dsHideZeros=零值不显示
dsExample=示例
dsHighlight=条件高亮
dsCondition=条件
dsFont=字体
dsHighlightSample=高亮示例 123
fkText=文本
fkNumeric=数值
fkDateTime=日期时间
fkBoolean=逻辑值
ctConv=转换函数
ctDate=日期时间函数
ctFormat=格式化函数
ctMath=数学函数
ctOther=其他函数
ctString=字符串函数
dsProperty=属性
dsValue=值
dsPalette=插入对象
dsBands=区段
dsInsertBand=插入区段
dsChooseDataSet=请选择数据集:
dsSaveChanges=报表已修改，是否保存？
dsSaveFailed=保存文件失败
dsNoFileName=未指定文件名
dsFilter=报表模板 (*.qr3)
dsChange=修改
dsMove=移动
dsResize=改变大小
dsAddGuide=添加参考线
dsMoveGuide=移动参考线
dsRemoveGuide=删除参考线
dsInsertObject=插入
dsNoPage=报表没有页面
dsNoBand=请先插入区段
dsPreviewFailed=预览失败
dsChooseFont=字体...
dsChooseColor=颜色...
dsEditText=编辑文本...
dsTransparent=透明
dsMultiple=(多个值)
dsModified=已修改
dsReady=就绪
dsData=数据
dsRowCount=记录数:
dsGroupCondition=分组条件:
dsScriptKept=脚本代码保留未动，请按新的语言改写；原来的语言:
dsReportTree=报表结构
dsRename=重命名
dsMoveUp=上移
dsMoveDown=下移
dsFormatText=文字格式
dsFormatAlign=文字对齐
dsFormatFrame=边框
dsBadFontSize=字号无效:
dsBadFrameWidth=边框宽度无效:
fmtBold=粗体
fmtItalic=斜体
fmtUnderline=下划线
fmtTextColor=文字颜色
fmtFillColor=填充颜色
fmtAlignLeft=左
fmtAlignCenter=中
fmtAlignRight=右
fmtAlignBlock=齐
fmtAlignTop=顶
fmtAlignMiddle=居中
fmtAlignBottom=底
fmtFrameLeft=左框
fmtFrameTop=上框
fmtFrameRight=右框
fmtFrameBottom=下框
fmtFrameAll=全框
fmtFrameNone=无框
fmtFrameWidth=边框宽度
dsNew=新建(&N)
dsOpen=打开(&O)...
dsPageSetup=页面设置...
dsAddPage=添加页
dsDeletePage=删除页
dsDeletePageQuestion=删除报表页
dsLastPage=报表至少要有一页
dsPageOfSubreport=这一页由子报表显示，不能删除:
dsCheckReport=检查报表(&K)
dsReportSound=报表检查未发现问题
dsProblemsFound=发现 %1 个问题
dsCheckOrphanFooter=分组页脚没有对应的分组页眉
dsCheckGroupNoData=分组页眉下面没有数据区段
dsCheckOverlap=区段与另一区段重叠:
dsCheckOutside=对象超出所在区段:
dsCheckUnknownDataSet=未知的数据集:
dsCheckUnknownField=未知的字段:
dsCheckExpression=表达式错误:
dsLoadPicture=载入图片...
dsClearPicture=清除
dsNoPicture=(无图片)
dsPictureFilter=图片 (*.png *.jpg *.jpeg *.bmp *.gif)
dsNotPicture=不是可以识别的图片文件 (PNG、JPEG、BMP、GIF):
dsCannotReadPicture=无法读取图片文件:
dsPictureTooLarge=图片文件太大 (最多 32 MB):
dsFooterDeleted=已随分组页眉一起删除分组页脚:
dsKeepTogether=整组保持在同一页
dsGroupFooter=群组表尾
dsWizard=向导新建报表...
dsWizardTitle=报表标题:
dsWizardFields=字段（勾选，拖动排序）
dsWizardGroups=分组字段
dsWizardSums=合计字段
dsWizardAggregate=合计方式:
dsWizardSUM=求和 (SUM)
dsWizardCOUNT=计数 (COUNT)
dsWizardAVG=平均 (AVG)
dsWizardMIN=最小 (MIN)
dsWizardMAX=最大 (MAX)
dsWizardSubtotal=小计
dsWizardTotal=总计
dsWizardPage=第 [Page#] 页
dsWizardNoDataSet=没有可用的数据集
dsWizardNoFields=请至少选择一个字段
dsOrientation=方向:
dsPortrait=纵向
dsLandscape=横向
dsRecentFiles=最近的文件
dsCheckScript=检查脚本
dsScriptError=脚本错误
dsFind=查找...
dsFindWhat=查找内容:
dsReplace=替换...
dsReplaceWith=替换为:
dsReplaced=已替换 %1 处
dsNotFound=找不到
dsCheck=检查
dsCheckPassed=检查通过
dsDataSets=数据集
dsVariables=变量
dsSystemVariables=系统变量
dsAggregates=合计函数
dsAddDataBand=该位置没有区段。是否为数据集添加主数据区段：
TqdrReportTitle=报表标题
TqdrReportSummary=报表合计
TqdrPageHeader=页首
TqdrPageFooter=页尾
TqdrHeader=表头
TqdrFooter=表尾
TqdrMasterData=主数据
TqdrDetailData=明细数据
TqdrSubdetailData=次明细数据
TqdrDataBand4=数据区段 4
TqdrDataBand5=数据区段 5
TqdrDataBand6=数据区段 6
TqdrGroupHeader=群组表头
TqdrGroupFooter=群组表尾
TqdrChild=子区段
TqdrColumnHeader=栏首
TqdrColumnFooter=栏尾
TqdrOverlay=覆盖层
TqdrNullBand=空区段
dsAddQuery=添加 SQL 数据集...
dsEditQuery=编辑 SQL...
dsRenameQuery=重命名数据集
dsDeleteQuery=删除数据集
dsQueryTitle=SQL 数据集
dsQueryName=数据集名:
dsQuerySql=SQL 语句 (一条 SELECT):
dsQueryCheck=执行并列出字段
dsQueryFields=字段:
dsQueryNoConnection=没有连接数据库：SQL 保存在报表里，预览和打印时在程序的数据库上运行
dsDataSetName=无效的数据集名
dsDataSetExists=数据集已存在:
dsNotQuery=不是 SQL 数据集:
)";

}  // namespace

void AddDesignerTexts() {
  // A function-local static is initialized exactly once, even if several threads call at the same
  // time, so the lambda and its AddLines call run only on the first call. Later calls leave the
  // table untouched and add no duplicate lines.
  static const bool added = [] {
    report::Resources().AddLines(kDesignerTexts);
    return true;
  }();
  (void)added;
}

// The view points into the static literal, which lives as long as the program, so the view never
// dangles. Unlike Text, this does not add the lines to the table.
std::string_view DesignerTextLines() {
  return kDesignerTexts;
}

// Adding the lines first means a lookup made before any explicit setup still finds the designer's
// keys. After the first call this step does nothing, so each lookup costs only the Lookup itself.
std::string Text(const char* key) {
  AddDesignerTexts();
  return report::Resources().Lookup(key);
}

// QString::fromStdString reads the bytes as UTF-8, so the non-ASCII texts above come through
// intact.
QString QText(const char* key) {
  return QString::fromStdString(Text(key));
}

}  // namespace designer
