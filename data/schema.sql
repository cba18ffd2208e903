-- Schema of the installed database (DataBase/Mydb.mdb).
--
--  * Types: INTEGER, REAL, TEXT. Dates (Birthday, CreateDate, TestDate) are ISO-8601 text
--    'YYYY-MM-DD HH:MM:SS' declared "DATETIME TEXT", so that the data layer hands them out as
--    dates through views, unions and derived tables too.
--  * Every TEXT column is COLLATE NOCASE: student numbers, identity-card numbers (x / X), user
--    names, function codes and parameter names compare, group and sort without regard to case.
--  * The HIS_ tables keep exactly this column order: the rollover inserts into them from a
--    select without a target column list, which SQLite matches by position.
--  * Scoring-table threshold columns are named by Code03Dict.Field (Obj_<item code>).
--    Minute-second items (9, 10, 11) hold text such as 3'55", the others numbers.

-- School and parameters -------------------------------------------------------------

CREATE TABLE Info (
  XName    TEXT COLLATE NOCASE,
  cx       TEXT COLLATE NOCASE,
  CurYear  INTEGER
);

CREATE TABLE Sys_Param (
  ParamName  TEXT COLLATE NOCASE,
  -- "MAXID" is written by Str(...) and so carries a leading blank (" 1001");
  -- read it as an integer after trimming (sqlite3_column_int also accepts it).
  ParamValue TEXT COLLATE NOCASE
);

-- Code tables -----------------------------------------------------------------------

CREATE TABLE Code01Dict (
  Code   INTEGER,
  Value  TEXT COLLATE NOCASE
);

CREATE TABLE Code03Dict (
  Code       INTEGER,
  Value      TEXT COLLATE NOCASE,
  Field      TEXT COLLATE NOCASE,
  DataLen    INTEGER,
  Unit       TEXT COLLATE NOCASE,
  MinValue   REAL,
  MaxValue   REAL,
  ObjectType INTEGER
);

CREATE TABLE Sys_Nation (
  Nation_ID INTEGER,
  Nation    TEXT COLLATE NOCASE
);

-- Classes, users and rights -----------------------------------------------------------

CREATE TABLE Sys_GroupDefine (
  Class_ID  INTEGER,
  GroupNo   TEXT COLLATE NOCASE,   -- class number: always bind and compare as TEXT ('0901' <> 901)
  GroupName TEXT COLLATE NOCASE,
  StuYear   INTEGER,
  PRIMARY KEY (Class_ID, GroupNo, StuYear)
);

CREATE TABLE Sys_User (
  User_ID  INTEGER,
  UserName TEXT COLLATE NOCASE,
  UserPWD  TEXT COLLATE NOCASE
);

CREATE TABLE Sys_UserFuncDefine (
  User_ID  INTEGER,
  FuncCode TEXT COLLATE NOCASE,
  FuncName TEXT COLLATE NOCASE,
  StuYear  INTEGER
);

CREATE TABLE Sys_UserGroupDefine (
  User_ID  INTEGER,
  Class_ID INTEGER,
  GroupNo  TEXT COLLATE NOCASE,
  StuYear  INTEGER
);

-- Students of the current year ------------------------------------------------------------

CREATE TABLE Stu_Main (
  STU_ID     INTEGER PRIMARY KEY,
  StuName    TEXT COLLATE NOCASE,
  Class_ID   INTEGER,
  GroupNo    TEXT COLLATE NOCASE,
  GroupName  TEXT COLLATE NOCASE,
  Sex        TEXT COLLATE NOCASE,
  Birthday   DATETIME TEXT,
  Nation_ID  INTEGER,
  StuNo      TEXT COLLATE NOCASE,
  Address    TEXT COLLATE NOCASE,
  CreateDate DATETIME TEXT,
  AreaCode   TEXT COLLATE NOCASE,
  IDCardNo   TEXT COLLATE NOCASE,
  AddNum     REAL,
  TotalNum   REAL,
  TotalText  TEXT COLLATE NOCASE,
  TotalCode  TEXT COLLATE NOCASE
);

CREATE TABLE STU_ObjectData (
  STU_ID      INTEGER,
  Object_ID   INTEGER,
  ObjectValue REAL,
  ObjectType  INTEGER,
  PRIMARY KEY (STU_ID, Object_ID)
);

CREATE TABLE STU_ResultData (
  STU_ID      INTEGER,
  Result_ID   INTEGER,
  ResultValue REAL,
  ResultCode  TEXT COLLATE NOCASE,
  ResultText  TEXT COLLATE NOCASE,
  ObjectValue REAL,
  ObjectType  INTEGER,
  AddValue    REAL,
  AddNum      REAL,
  PRIMARY KEY (STU_ID, Result_ID)
);

-- History (column order is significant) ---------------------------------------------------

CREATE TABLE HIS_Main (
  Stu_ID     INTEGER PRIMARY KEY,
  StuName    TEXT COLLATE NOCASE,
  Sex        TEXT COLLATE NOCASE,
  Birthday   DATETIME TEXT,
  Nation_ID  INTEGER,
  StuNo      TEXT COLLATE NOCASE,
  Address    TEXT COLLATE NOCASE,
  CreateDate DATETIME TEXT,
  AreaCode   TEXT COLLATE NOCASE,
  IDCardNo   TEXT COLLATE NOCASE
);

CREATE TABLE HIS_Year (
  Stu_ID    INTEGER,
  StuYear   INTEGER,
  Class_ID  INTEGER,
  GroupName TEXT COLLATE NOCASE,
  GroupNo   TEXT COLLATE NOCASE,
  AddNum    REAL,
  TotalNum  REAL,
  TotalText TEXT COLLATE NOCASE,
  TotalCode TEXT COLLATE NOCASE,
  PRIMARY KEY (Stu_ID, StuYear)
);

CREATE TABLE HIS_ObjectData (
  Stu_ID      INTEGER,
  StuYear     INTEGER,
  Object_ID   INTEGER,
  ObjectValue REAL,
  ObjectType  INTEGER,
  PRIMARY KEY (Stu_ID, StuYear, Object_ID)
);

CREATE TABLE HIS_ResultData (
  Stu_ID      INTEGER,
  StuYear     INTEGER,
  Result_ID   INTEGER,
  ResultValue REAL,
  ResultText  TEXT COLLATE NOCASE,   -- ResultText before ResultCode here
  ResultCode  TEXT COLLATE NOCASE,
  ObjectValue REAL,
  ObjectType  INTEGER,
  AddValue    REAL,
  AddNum      REAL,
  PRIMARY KEY (Stu_ID, StuYear, Result_ID)
);

-- Scoring data ------------------------------------------------------------------------------

CREATE TABLE Obj_Info (
  Obj_KeyID   INTEGER PRIMARY KEY,
  StuYear     INTEGER,
  Class_ID    INTEGER,
  Sex         TEXT COLLATE NOCASE,
  Object_ID   INTEGER,
  ObjectRatio REAL
);

-- The 28 scoring tables. Threshold columns are named by Code03Dict.Field; the names
-- below (Obj_<item code>) are invented for this draft and must equal the Field values
-- shipped in Code03Dict. Items 9, 10, 11 hold minute-second text (TEXT); the others
-- numbers (REAL).
CREATE TABLE Sys_G11_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G11_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G12_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G12_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G13_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G13_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G14_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G14_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G15_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G15_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G16_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G16_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G21_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G21_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G22_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G22_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G23_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G23_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G31_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G31_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G32_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G32_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G33_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G33_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G41_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G41_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G43_Boy  (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);
CREATE TABLE Sys_G43_Girl (GradeNum REAL, GradeText TEXT COLLATE NOCASE, Obj_4 REAL, Obj_5 REAL, Obj_6 REAL, Obj_7 REAL, Obj_9 TEXT, Obj_10 TEXT, Obj_11 TEXT, Obj_12 REAL, Obj_14 REAL, Obj_18 REAL);

CREATE TABLE Sys_HeftGrade (
  ClassType INTEGER,
  Sex       TEXT COLLATE NOCASE,   -- '1' / '2' as text (compared with the text sex code)
  MinValue  REAL,
  MaxValue  REAL,
  GradeNum  REAL,
  GradeText TEXT COLLATE NOCASE
);

CREATE TABLE Sys_AddNum (
  Object_ID INTEGER,
  Class_ID  INTEGER,
  Sex       INTEGER,               -- 1 / 2 as a number
  AddValue  REAL,
  AddNum    REAL
);

-- Other data ------------------------------------------------------------------------------

CREATE TABLE Sys_CFDefine (
  ID         INTEGER PRIMARY KEY,
  CFType     INTEGER,
  CFKind     INTEGER,
  ResultCode TEXT COLLATE NOCASE,
  CFLevel    INTEGER,
  Sex        INTEGER,
  ClassList  TEXT COLLATE NOCASE,
  CFText     TEXT COLLATE NOCASE
);

CREATE TABLE Obj_Envir (
  EnvirID     TEXT COLLATE NOCASE PRIMARY KEY,
  Class_ID    INTEGER,
  GroupNo     TEXT COLLATE NOCASE,
  GroupName   TEXT COLLATE NOCASE,
  Object_ID   INTEGER,
  ObjectName  TEXT COLLATE NOCASE,
  TestTeacher TEXT COLLATE NOCASE,
  TestDate    DATETIME TEXT,
  TestAddress TEXT COLLATE NOCASE,
  TestMachine TEXT COLLATE NOCASE,
  TestKind    INTEGER,
  StuYear     INTEGER
);

-- Views -----------------------------------------------------------------------------------
-- Column lists are written out so that no view has two columns of one name (SQLite would
-- rename the second one "Stu_ID:1"). A view column that is a plain column reference keeps
-- the column's NOCASE collation.

-- Every column of Stu_Main plus User_ID and StuYear of the right.
CREATE VIEW Stu_MainRights AS
SELECT A.STU_ID, A.StuName, A.Class_ID, A.GroupNo, A.GroupName, A.Sex, A.Birthday,
       A.Nation_ID, A.StuNo, A.Address, A.CreateDate, A.AreaCode, A.IDCardNo,
       A.AddNum, A.TotalNum, A.TotalText, A.TotalCode,
       R.User_ID, R.StuYear
FROM Stu_Main A
INNER JOIN Sys_UserGroupDefine R ON A.Class_ID = R.Class_ID AND A.GroupNo = R.GroupNo;

-- Every column of HIS_Main, the HIS_Year columns StuYear..TotalCode, and User_ID.
CREATE VIEW His_MainRights AS
SELECT A.Stu_ID, A.StuName, A.Sex, A.Birthday, A.Nation_ID, A.StuNo, A.Address,
       A.CreateDate, A.AreaCode, A.IDCardNo,
       Y.StuYear, Y.Class_ID, Y.GroupNo, Y.GroupName, Y.AddNum, Y.TotalNum,
       Y.TotalText, Y.TotalCode,
       R.User_ID
FROM HIS_Main A
INNER JOIN HIS_Year Y ON A.Stu_ID = Y.Stu_ID
INNER JOIN Sys_UserGroupDefine R
        ON Y.Class_ID = R.Class_ID AND Y.GroupNo = R.GroupNo AND Y.StuYear = R.StuYear;

-- Every column of Stu_Main plus ClassName. LEFT JOIN (a choice): a student whose grade
-- has no Code01Dict row still counts in the statistics, as Stu_Main does.
CREATE VIEW Stu_MainView AS
SELECT A.STU_ID, A.StuName, A.Class_ID, A.GroupNo, A.GroupName, A.Sex, A.Birthday,
       A.Nation_ID, A.StuNo, A.Address, A.CreateDate, A.AreaCode, A.IDCardNo,
       A.AddNum, A.TotalNum, A.TotalText, A.TotalCode,
       B.Value AS ClassName
FROM Stu_Main A
LEFT JOIN Code01Dict B ON A.Class_ID = B.Code;

-- Every column of HIS_Main, the HIS_Year columns (its Stu_ID left out: same as
-- HIS_Main's), and ClassName.
CREATE VIEW His_MainView AS
SELECT A.Stu_ID, A.StuName, A.Sex, A.Birthday, A.Nation_ID, A.StuNo, A.Address,
       A.CreateDate, A.AreaCode, A.IDCardNo,
       Y.StuYear, Y.Class_ID, Y.GroupName, Y.GroupNo, Y.AddNum, Y.TotalNum,
       Y.TotalText, Y.TotalCode,
       B.Value AS ClassName
FROM HIS_Main A
INNER JOIN HIS_Year Y ON A.Stu_ID = Y.Stu_ID
LEFT JOIN Code01Dict B ON Y.Class_ID = B.Code;


-- Indexes for the look-ups that run once per student ---------------------------------------
CREATE UNIQUE INDEX IX_Stu_Main_StuNo ON Stu_Main (StuNo);
CREATE INDEX IX_Stu_Main_Class ON Stu_Main (Class_ID, GroupNo);
CREATE INDEX IX_Stu_Main_IDCard ON Stu_Main (IDCardNo);
CREATE INDEX IX_HIS_Main_StuNo ON HIS_Main (StuNo);
CREATE INDEX IX_HIS_Year_Class ON HIS_Year (StuYear, Class_ID, GroupNo);
CREATE INDEX IX_Rights_User ON Sys_UserGroupDefine (User_ID, StuYear, Class_ID, GroupNo);
CREATE INDEX IX_FuncRights_User ON Sys_UserFuncDefine (User_ID, StuYear, FuncCode);
CREATE UNIQUE INDEX IX_Code01Dict_Code ON Code01Dict (Code);
CREATE UNIQUE INDEX IX_Code03Dict_Code ON Code03Dict (Code);
CREATE UNIQUE INDEX IX_Sys_Nation_ID ON Sys_Nation (Nation_ID);
