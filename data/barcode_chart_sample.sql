-- Sample data for data/barcode_chart_sample.qr3: discharged patients of one
-- month with their record numbers, departments and how they paid.
CREATE TABLE PATIENT (
  BAH000 VARCHAR(10),   -- medical-record number
  XM0000 VARCHAR(20),   -- name
  KSMC00 VARCHAR(20),   -- department
  CYRQ00 VARCHAR(10),   -- discharge date
  ZYTS00 INTEGER,       -- days in hospital
  SS0000 INTEGER,       -- 1: operated on
  FKFS00 VARCHAR(20)    -- how the stay was paid
);
INSERT INTO PATIENT VALUES ('100001', '张三', '内科', '2026.11.02', 7, 0, '城镇职工医保');
INSERT INTO PATIENT VALUES ('100002', '李四丰', '外科', '2026.11.03', 12, 1, '城镇居民医保');
INSERT INTO PATIENT VALUES ('100003', '王五', '儿科', '2026.11.05', 4, 0, '新农合');
INSERT INTO PATIENT VALUES ('100004', '赵六妹', '妇产科', '2026.11.08', 5, 1, '城镇职工医保');
INSERT INTO PATIENT VALUES ('100005', '钱邝', '外科', '2026.11.09', 15, 1, '全自费');
INSERT INTO PATIENT VALUES ('100006', '孙小明', '内科', '2026.11.12', 9, 0, '新农合');
INSERT INTO PATIENT VALUES ('100007', '周芳', '妇产科', '2026.11.15', 3, 0, '城镇居民医保');
INSERT INTO PATIENT VALUES ('100008', '吴国栋', '外科', '2026.11.18', 10, 1, '城镇职工医保');
INSERT INTO PATIENT VALUES ('100009', '郑某某之子', '儿科', '2026.11.21', 6, 0, '新农合');
INSERT INTO PATIENT VALUES ('100010', '冯秀兰', '内科', '2026.11.26', 11, 0, '城镇职工医保');
