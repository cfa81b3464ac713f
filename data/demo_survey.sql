-- Survey side of the demo database: report definitions, discharged patients,
-- the survey table behind VW_BA_CYBRDC and the statistics procedure.
CREATE TABLE XT_BBMC00 (BBMC00 TEXT PRIMARY KEY, BBLB00 TEXT, BBLX00 TEXT, BBMB00 BLOB, MBMC00 TEXT,
                        SJLY00 TEXT, XSSJY0 TEXT, QSHS00 INTEGER, QSLS00 INTEGER, XSLS00 INTEGER,
                        QSBT00 INTEGER);
INSERT INTO XT_BBMC00 VALUES ('首页报盘处理', '病案', '1',
  CAST('<?xml version="1.0" encoding="utf-8"?><TqdrReport/>' AS BLOB),
  '医院出院病人调查表(病案).qr3', 'SP_BA_SYBRDC', '', 1, 1, 39, 1);

-- Code tables of diagnoses (ICD-10) and operations (ICD-9-CM3); the builder
-- fills them with the codes the generated admissions use.
CREATE TABLE DEMO_ICD10 (N INTEGER PRIMARY KEY, CODE TEXT, NAME TEXT);
CREATE TABLE DEMO_CM3 (N INTEGER PRIMARY KEY, CODE TEXT, NAME TEXT);

-- Discharged in-patients (our own record table): one row per admission.
CREATE TABLE BA_BRSY00 (
  ID INTEGER PRIMARY KEY, BAH000 VARCHAR(12) NOT NULL, ZYCS00 INTEGER, BRXM00 VARCHAR(20),
  XBBH00 VARCHAR(1), CSRQ00 DATE, HYZKBH VARCHAR(1), ZY0000 VARCHAR(4), YLFKFS VARCHAR(1),
  RYRQ00 DATETIME, RZKS00 VARCHAR(4), CYRQ00 DATETIME, DQKS00 VARCHAR(4), RYQKBH VARCHAR(1),
  QZRQ00 DATE, RYZD00 VARCHAR(40), CYZYZD VARCHAR(10), CYZLJG VARCHAR(1), ZYZDZB VARCHAR(10),
  ZYZDZZ VARCHAR(10), CYZY01 VARCHAR(10), CYZL01 VARCHAR(1), CYZY02 VARCHAR(10), CYZL02 VARCHAR(1),
  YYGLZD VARCHAR(10), YYGLZL VARCHAR(1), SSZDWY VARCHAR(10), RYCYBM VARCHAR(1), SQSHBM VARCHAR(1),
  LCBLBM VARCHAR(1), QJCS00 INTEGER, CGCS00 INTEGER, SSM000 VARCHAR(10), SSRQ00 DATE,
  QKYHBM VARCHAR(1), QTSSM0 VARCHAR(10), BAZL00 VARCHAR(1), CWF000 DOUBLE, ZCF000 DOUBLE,
  XYF000 DOUBLE, CYF000 DOUBLE, ZYF000 DOUBLE, JCF000 DOUBLE, ZLF000 DOUBLE, SSF000 DOUBLE,
  HYF000 DOUBLE, HLF000 DOUBLE, SXF000 DOUBLE, MZF000 DOUBLE, QTYLF0 DOUBLE, XX0000 VARCHAR(4),
  SXFY00 VARCHAR(4), HXB000 DOUBLE, XXB000 DOUBLE, XJ0000 DOUBLE, QX0000 DOUBLE, SXQT00 DOUBLE,
  XZZ000 VARCHAR(100), GZDW00 VARCHAR(60));

-- {{PATIENTS}} admissions discharged over the last 18 months, drawn by the
-- builder: one person per record number, ages and sexes that fit the
-- department and the diagnosis, names, addresses and workplaces.
{{ADMISSIONS}};
-- The statistics read the admissions in record-number order and filter by
-- discharge day and department: this index hands them over already sorted and
-- answers the filter without reading the row, so a year's run neither sorts
-- nor jumps about the table, and a month's run reads only its own rows.
CREATE INDEX BA_BRSY00_BAH ON BA_BRSY00 (BAH000, ZYCS00, CYRQ00, DQKS00);

-- The survey rows of the last statistics run (what the forms print): the run
-- keeps the admissions it chose, and the view reads their columns. A year's
-- run then writes 100,000 short keys instead of 100,000 wide rows; kept in
-- record-number order, they hand the print its rows without a sort.
CREATE TABLE BA_CYBRDC (BAH000 VARCHAR(12), ZYCS00 INTEGER, ID INTEGER,
                        PRIMARY KEY (BAH000, ZYCS00, ID)) WITHOUT ROWID;
CREATE VIEW VW_BA_CYBRDC AS SELECT
  k.BAH000 AS BAH000, substr(p.CYRQ00, 1, 4) AS XM0000, p.BAH000 AS MRN000, p.ZYCS00 AS ZYCS00,
  p.YLFKFS AS YLFKFS, p.XBBH00 AS XBBH00, substr(p.CSRQ00, 1, 4) AS CSRQNF,
  substr(p.CSRQ00, 6, 2) AS CSRQYF, substr(p.CSRQ00, 9, 2) AS CSRQRF,
  (CAST(substr(p.RYRQ00, 1, 4) AS INTEGER) - CAST(substr(p.CSRQ00, 1, 4) AS INTEGER) - (substr(p.RYRQ00, 6, 5) < substr(p.CSRQ00, 6, 5))) AS BRNL00,
  p.HYZKBH AS HYZKBH, p.ZY0000 AS ZY0000, substr(p.RYRQ00, 1, 4) AS RYRQNF,
  substr(p.RYRQ00, 6, 2) AS RYRQYF, substr(p.RYRQ00, 9, 2) AS RYRQRF, p.RZKS00 AS RZKS00,
  r.BMMC00 AS RZKSMC, substr(p.CYRQ00, 1, 4) AS CYRQNF, substr(p.CYRQ00, 6, 2) AS CYRQYF,
  substr(p.CYRQ00, 9, 2) AS CYRQRF, p.DQKS00 AS DQKS00, d.BMMC00 AS DQKSMC, p.RYQKBH AS RYQKBH,
  substr(p.QZRQ00, 1, 4) AS QZRQNF, substr(p.QZRQ00, 6, 2) AS QZRQYF,
  substr(p.QZRQ00, 9, 2) AS QZRQRF, p.CYZYZD AS CYZYZD, p.CYZLJG AS CYZLJG, p.ZYZDZB AS ZYZDZB,
  p.ZYZDZZ AS ZYZDZZ, p.CYZY01 AS CYZY01, p.CYZL01 AS CYZL01, p.CYZY02 AS CYZY02, p.CYZL02 AS CYZL02,
  p.YYGLZD AS YYGLZD, p.YYGLZL AS YYGLZL, p.SSZDWY AS SSZDWY, p.RYCYBM AS RYCYBM, p.SQSHBM AS SQSHBM,
  p.LCBLBM AS LCBLBM, p.QJCS00 AS QJCS00, p.CGCS00 AS CGCS00, p.SSM000 AS SSM000,
  substr(p.SSRQ00, 1, 4) AS SSRQNF, substr(p.SSRQ00, 6, 2) AS SSRQYF,
  substr(p.SSRQ00, 9, 2) AS SSRQRF, p.QKYHBM AS QKYHBM, p.QTSSM0 AS QTSSM0, p.BAZL00 AS BAZL00,
  CAST(IFNULL(p.CWF000, 0) + IFNULL(p.ZCF000, 0) + IFNULL(p.XYF000, 0) + IFNULL(p.CYF000, 0) + IFNULL(p.ZYF000, 0) + IFNULL(p.JCF000, 0) + IFNULL(p.ZLF000, 0) + IFNULL(p.SSF000, 0) + IFNULL(p.HYF000, 0) + IFNULL(p.HLF000, 0) + IFNULL(p.SXF000, 0) + IFNULL(p.MZF000, 0) + IFNULL(p.QTYLF0, 0) AS REAL) AS HJJE00,
  p.CWF000 AS CWF000, p.ZCF000 AS ZCF000, p.XYF000 AS XYF000, p.CYF000 AS CYF000, p.ZYF000 AS ZYF000,
  p.JCF000 AS JCF000, p.ZLF000 AS ZLF000, p.SSF000 AS SSF000, p.HYF000 AS HYF000, p.HLF000 AS HLF000,
  p.SXF000 AS SXF000, p.MZF000 AS MZF000, p.QTYLF0 AS QTYLF0
FROM BA_CYBRDC k JOIN BA_BRSY00 p ON p.ID = k.ID LEFT JOIN XT_BMBM00 r ON r.BMBH00 = p.RZKS00
  LEFT JOIN XT_BMBM00 d ON d.BMBH00 = p.DQKS00;

-- The statistics procedure: department code or -1, record number or empty,
-- first day (inclusive) and end day (exclusive) as yyyymmdd. Dates are stored
-- as 'YYYY-MM-DD HH:MM:SS' text, so their parts are taken as substrings.
INSERT INTO SYS_PROCEDURES VALUES ('SP_BA_SYBRDC', 'BMBH00,BAH000,BEGIN,ENDDATE', 'DELETE FROM BA_CYBRDC;
INSERT INTO BA_CYBRDC SELECT p.BAH000, p.ZYCS00, p.ID FROM BA_BRSY00 p
WHERE (:BMBH00 = ''-1'' OR p.DQKS00 = :BMBH00) AND (:BAH000 = '''' OR p.BAH000 = :BAH000)
  AND p.CYRQ00 >= substr(:BEGIN, 1, 4) || ''-'' || substr(:BEGIN, 5, 2) || ''-'' || substr(:BEGIN, 7, 2)
  AND p.CYRQ00 < substr(:ENDDATE, 1, 4) || ''-'' || substr(:ENDDATE, 5, 2) || ''-'' || substr(:ENDDATE, 7, 2);
SELECT CASE p.YLFKFS WHEN ''1'' THEN ''城镇职工医保'' WHEN ''2'' THEN ''城镇居民医保'' WHEN ''3'' THEN ''新农合''
    WHEN ''4'' THEN ''其他社会保险'' WHEN ''5'' THEN ''商业健康保险'' WHEN ''6'' THEN ''自费'' ELSE ''其他'' END AS JFFS00,
  p.ZYCS00, p.BAH000, CASE p.XBBH00 WHEN ''1'' THEN ''男'' WHEN ''2'' THEN ''女'' ELSE ''未知'' END AS BRXB00,
  (CAST(substr(p.RYRQ00, 1, 4) AS INTEGER) - CAST(substr(p.CSRQ00, 1, 4) AS INTEGER) - (substr(p.RYRQ00, 6, 5) < substr(p.CSRQ00, 6, 5))) AS BRNL00,
  CASE p.HYZKBH WHEN ''1'' THEN ''未婚'' WHEN ''2'' THEN ''已婚'' WHEN ''3'' THEN ''离婚'' WHEN ''4'' THEN ''丧偶'' ELSE ''其他'' END AS HYZK00,
  p.ZY0000, p.RYRQ00, r.BMMC00 AS RYKB00, p.CYRQ00, d.BMMC00 AS CYKB00,
  CASE p.RYQKBH WHEN ''1'' THEN ''危'' WHEN ''2'' THEN ''急'' ELSE ''一般'' END AS RYQK00, p.QZRQ00, p.RYZD00,
  p.CYZYZD AS ZYZD00, CASE p.CYZLJG WHEN ''1'' THEN ''治愈'' WHEN ''2'' THEN ''好转'' WHEN ''3'' THEN ''未愈'' WHEN ''4'' THEN ''死亡'' WHEN ''9'' THEN ''其他'' END AS ZYZLXG, p.CYZY01 AS QTZD00, CASE p.CYZL01 WHEN ''1'' THEN ''治愈'' WHEN ''2'' THEN ''好转'' WHEN ''3'' THEN ''未愈'' WHEN ''4'' THEN ''死亡'' WHEN ''9'' THEN ''其他'' END AS QTZLXG,
  p.YYGLZD AS YYGR00, CASE p.YYGLZL WHEN ''1'' THEN ''治愈'' WHEN ''2'' THEN ''好转'' WHEN ''3'' THEN ''未愈'' WHEN ''4'' THEN ''死亡'' WHEN ''9'' THEN ''其他'' END AS GRZLXG, p.SSZDWY AS XSZD00, p.SSM000,
  IFNULL(p.CWF000, 0) + IFNULL(p.ZCF000, 0) + IFNULL(p.XYF000, 0) + IFNULL(p.CYF000, 0) + IFNULL(p.ZYF000, 0) + IFNULL(p.JCF000, 0) + IFNULL(p.ZLF000, 0) + IFNULL(p.SSF000, 0) + IFNULL(p.HYF000, 0) + IFNULL(p.HLF000, 0) + IFNULL(p.SXF000, 0) + IFNULL(p.MZF000, 0) + IFNULL(p.QTYLF0, 0) AS ZJE000, p.CWF000, p.HLF000, p.XYF000, p.ZYF000, p.HYF000, p.ZLF000, p.SSF000, p.JCF000,
  p.QTYLF0 AS QTF000, p.XX0000, p.SXFY00, p.HXB000, p.XXB000, p.XJ0000, p.QX0000, p.SXQT00
FROM BA_BRSY00 p LEFT JOIN XT_BMBM00 r ON r.BMBH00 = p.RZKS00
  LEFT JOIN XT_BMBM00 d ON d.BMBH00 = p.DQKS00
WHERE (:BMBH00 = ''-1'' OR p.DQKS00 = :BMBH00) AND (:BAH000 = '''' OR p.BAH000 = :BAH000)
  AND p.CYRQ00 >= substr(:BEGIN, 1, 4) || ''-'' || substr(:BEGIN, 5, 2) || ''-'' || substr(:BEGIN, 7, 2)
  AND p.CYRQ00 < substr(:ENDDATE, 1, 4) || ''-'' || substr(:ENDDATE, 5, 2) || ''-'' || substr(:ENDDATE, 7, 2)
ORDER BY p.BAH000, p.ZYCS00');
