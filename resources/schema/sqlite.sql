-- Base schema of the embedded single-file database (SQLite).
-- The program never creates these tables; the build makes the shipped database
-- from this script and seed.sql, and every start adds what an older file lacks.
-- Types are the ones the data layer maps: bit, datetime, int/integer, float,
-- varchar(n), text (memo), blob. Dates are stored as text "yyyy-MM-dd HH:mm:ss".
-- Text columns ignore case, as SQL Server's and Access's default collations do.
-- Keep the column lists in step with mssql.sql.

-- One row per line of a platform order.
CREATE TABLE [Order] (
  OrderID INTEGER PRIMARY KEY AUTOINCREMENT,
  IsGet bit DEFAULT 0,
  IsGet1 bit DEFAULT 0,
  isRepeat bit DEFAULT 0,
  SellTag int DEFAULT 0,
  RecNO int,
  OrderNO varchar(50) COLLATE NOCASE,
  ListNO varchar(30) COLLATE NOCASE,
  isPrint bit DEFAULT 0,
  isOut bit DEFAULT 0,
  PrintDate datetime,
  SellerID varchar(30) COLLATE NOCASE,
  TaobaoName varchar(30) COLLATE NOCASE,
  EmployeeName varchar(50) COLLATE NOCASE,
  Company varchar(50) COLLATE NOCASE,
  Country varchar(20) COLLATE NOCASE,
  Sheng varchar(16) COLLATE NOCASE,
  Shi varchar(50) COLLATE NOCASE,
  Qu varchar(16) COLLATE NOCASE,
  Addr1 varchar(160) COLLATE NOCASE,
  Addr varchar(160) COLLATE NOCASE,
  PostCode varchar(20) COLLATE NOCASE,
  Mobile varchar(50) COLLATE NOCASE,
  Tel varchar(50) COLLATE NOCASE,
  EMail varchar(30) COLLATE NOCASE,
  ProductID int,
  ProductNO varchar(50) COLLATE NOCASE,
  ProductText varchar(100) COLLATE NOCASE,
  ProductName varchar(100) COLLATE NOCASE,
  Color varchar(80) COLLATE NOCASE,
  Spec varchar(80) COLLATE NOCASE,
  StockAddr varchar(30) COLLATE NOCASE,
  Unit varchar(10) COLLATE NOCASE,
  Qty float,
  Price float,
  Rebate float,
  HMoney float,
  ExpressFee float,
  [Money] float,
  Weight float,
  ExpressCost float,
  CostPrice float,
  Profit float,
  isHK bit DEFAULT 0,
  Bank varchar(20) COLLATE NOCASE,
  MoneyText varchar(100) COLLATE NOCASE,
  Product varchar(80) COLLATE NOCASE,
  ProductTextAll varchar(200) COLLATE NOCASE,
  SalesMan varchar(50) COLLATE NOCASE,
  OrderDate datetime,
  PayDate datetime,
  BuyMemo varchar(200) COLLATE NOCASE,
  Memo varchar(255) COLLATE NOCASE,
  OrderState varchar(30) COLLATE NOCASE,
  OrderStateNO int,
  CjBatch varchar(30) COLLATE NOCASE,
  PrintBatch varchar(30) COLLATE NOCASE,
  Forward varchar(30) COLLATE NOCASE,
  Express varchar(30) COLLATE NOCASE,
  ExpressNO varchar(30) COLLATE NOCASE,
  FH_Error varchar(100) COLLATE NOCASE,
  Pic_ID varchar(100) COLLATE NOCASE,
  BigPic_ID varchar(100) COLLATE NOCASE,
  ProviderName varchar(50) COLLATE NOCASE,
  UserID varchar(10) COLLATE NOCASE,
  BuyTimes int,
  Agents varchar(100) COLLATE NOCASE,
  OrderKind int
);
CREATE INDEX IX_Order_OrderNO ON [Order] (OrderNO);
CREATE INDEX IX_Order_ListNO ON [Order] (ListNO);
CREATE INDEX IX_Order_RecNO ON [Order] (RecNO);
CREATE INDEX IX_Order_CjBatch ON [Order] (CjBatch);
CREATE INDEX IX_Order_PrintBatch ON [Order] (PrintBatch);
CREATE INDEX IX_Order_IsGet ON [Order] (IsGet);
CREATE INDEX IX_Order_isRepeat ON [Order] (isRepeat);

-- Address book: parcel keys of consignees at addresses; a pair gets a new key
-- once its last parcel is printed, numbered or shipped.
CREATE TABLE [Address] (
  ID int NOT NULL PRIMARY KEY,
  Addr varchar(255) COLLATE NOCASE,
  EmployeeName varchar(50) COLLATE NOCASE
);
CREATE INDEX IX_Address_Addr ON [Address] (Addr, EmployeeName);

CREATE TABLE Product (
  ProductID int NOT NULL PRIMARY KEY,
  ProductText varchar(100) COLLATE NOCASE,
  ProductNO varchar(50) COLLATE NOCASE,
  ProductName varchar(100) COLLATE NOCASE,
  TypeID int,
  Barcode varchar(20) COLLATE NOCASE,
  ProviderName varchar(50) COLLATE NOCASE,
  Unit varchar(10) COLLATE NOCASE,
  CostPrice float,
  Price float,
  kcQty float,
  xsQty float,
  Weight float,
  StockAddr varchar(30) COLLATE NOCASE,
  Memo varchar(255) COLLATE NOCASE,
  State int,
  Create_Date datetime,
  ListNO varchar(16) COLLATE NOCASE,
  Recoll varchar(30) COLLATE NOCASE,
  Num_iid varchar(30) COLLATE NOCASE,
  Cid varchar(20) COLLATE NOCASE,
  Pic_ID varchar(100) COLLATE NOCASE,
  BigPic_ID varchar(100) COLLATE NOCASE,
  seller_nick varchar(30) COLLATE NOCASE
);
CREATE INDEX IX_Product_ProductNO ON Product (ProductNO);
CREATE INDEX IX_Product_Num_iid ON Product (Num_iid);
CREATE INDEX IX_Product_ListNO ON Product (ListNO);
CREATE INDEX IX_Product_ProductText ON Product (ProductText);

CREATE TABLE Product_Pic (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ListNO varchar(16) COLLATE NOCASE,
  Pic blob
);
CREATE INDEX IX_Product_Pic_ListNO ON Product_Pic (ListNO);

-- SKU stock rows of collected items.
CREATE TABLE Product_Stock (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ProductNO_D varchar(50) COLLATE NOCASE,
  Color varchar(30) COLLATE NOCASE,
  Spec varchar(50) COLLATE NOCASE,
  StockAddr varchar(30) COLLATE NOCASE,
  Price float,
  Qty float,
  Num_iid varchar(30) COLLATE NOCASE,
  Sku_id varchar(30) COLLATE NOCASE
);
CREATE INDEX IX_Product_Stock_Num_iid ON Product_Stock (Num_iid);
CREATE INDEX IX_Product_Stock_ProductNO_D ON Product_Stock (ProductNO_D);

CREATE VIEW V_Stock AS
SELECT s.Sku_id, s.Num_iid, p.Cid, p.seller_nick, s.ProductNO_D, s.Color, s.Spec, s.Qty, p.ProductText
FROM Product_Stock s INNER JOIN Product p ON s.Num_iid = p.Num_iid;

CREATE TABLE ProductType (
  TypeID INTEGER PRIMARY KEY AUTOINCREMENT,
  TypeNO varchar(6) COLLATE NOCASE,
  TypeName varchar(20) COLLATE NOCASE,
  Memo varchar(255) COLLATE NOCASE,
  ParentID int DEFAULT 0
);

-- Names of the platform's SKU properties, filled while collecting.
CREATE TABLE ItemProps (
  pid varchar(30) COLLATE NOCASE,
  vid varchar(30) COLLATE NOCASE,
  pName varchar(100) COLLATE NOCASE,
  [name] varchar(100) COLLATE NOCASE
);
CREATE INDEX IX_ItemProps_pid ON ItemProps (pid);

CREATE TABLE Providers (
  ProviderNO int NOT NULL PRIMARY KEY,
  ProviderName varchar(50) COLLATE NOCASE,
  Recoll varchar(50) COLLATE NOCASE,
  Addr varchar(100) COLLATE NOCASE,
  Manager varchar(10) COLLATE NOCASE,
  Linkman varchar(10) COLLATE NOCASE,
  MovePhone varchar(20) COLLATE NOCASE,
  Phone1 varchar(15) COLLATE NOCASE,
  Phone2 varchar(15) COLLATE NOCASE,
  Fax varchar(15) COLLATE NOCASE,
  Web varchar(30) COLLATE NOCASE,
  EMail varchar(30) COLLATE NOCASE,
  Bank varchar(50) COLLATE NOCASE,
  Accounts varchar(30) COLLATE NOCASE,
  TaxNO varchar(15) COLLATE NOCASE,
  Memo varchar(255) COLLATE NOCASE,
  State int DEFAULT 0
);

-- Senders printed on waybills.
CREATE TABLE Company (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TaobaoName varchar(30) COLLATE NOCASE,
  CompanyName varchar(50) COLLATE NOCASE,
  EmployeeName varchar(20) COLLATE NOCASE,
  Mobile varchar(50) COLLATE NOCASE,
  Tel varchar(50) COLLATE NOCASE,
  Sheng varchar(10) COLLATE NOCASE,
  Shi varchar(10) COLLATE NOCASE,
  Qu varchar(10) COLLATE NOCASE,
  Addr1 varchar(100) COLLATE NOCASE,
  PostCode varchar(10) COLLATE NOCASE,
  Web varchar(100) COLLATE NOCASE,
  [Password] varchar(200) COLLATE NOCASE,
  Memo varchar(50) COLLATE NOCASE,
  CompanyInfo text COLLATE NOCASE
);

-- Lookup lists, one list per SystemType.
CREATE TABLE T_System (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  SystemNO varchar(50) COLLATE NOCASE,
  SystemName varchar(100) COLLATE NOCASE,
  SystemType varchar(50) COLLATE NOCASE,
  Memo varchar(50) COLLATE NOCASE
);
CREATE INDEX IX_T_System_SystemType ON T_System (SystemType);

CREATE TABLE Fee (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Create_Date datetime,
  [Type] varchar(20) COLLATE NOCASE,
  [Money] float,
  Memo varchar(200) COLLATE NOCASE
);

CREATE TABLE [Check] (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CheckType varchar(10) COLLATE NOCASE,
  BillNO varchar(20) COLLATE NOCASE,
  [Date] datetime,
  Payee varchar(100) COLLATE NOCASE,
  AccountNO varchar(255) COLLATE NOCASE,
  [Money] float,
  Purpose varchar(20) COLLATE NOCASE,
  SubjoinInfo text COLLATE NOCASE
);

CREATE TABLE Bank (
  BankName varchar(100) COLLATE NOCASE,
  AccountNO varchar(300) COLLATE NOCASE
);

-- User-defined reports: groups and reports, and their condition controls.
CREATE TABLE ReportInfo (
  ID int NOT NULL PRIMARY KEY,
  [Name] varchar(50) COLLATE NOCASE,
  FatherId int,
  frontSQL text COLLATE NOCASE,
  lastSQL text COLLATE NOCASE
);

CREATE TABLE ReportConfig (
  GroupID int,
  KindID int,
  [Number] int,
  KJName varchar(20) COLLATE NOCASE,
  KJLeft int,
  KJTop int,
  KJWidth int,
  KJHeight int,
  CS varchar(100) COLLATE NOCASE,
  IsNum bit DEFAULT 0,
  OperSign varchar(2) COLLATE NOCASE,
  [Default] varchar(200) COLLATE NOCASE
);
CREATE INDEX IX_ReportConfig_GroupID ON ReportConfig (GroupID);

-- Report designs kept in the database.
CREATE TABLE ReportTable (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  RptName varchar(100) COLLATE NOCASE,
  RptType varchar(10) COLLATE NOCASE,
  LastDate datetime,
  RptDesign blob
);
CREATE INDEX IX_ReportTable_RptName ON ReportTable (RptName);

CREATE TABLE OrderState (
  OrderStateNO int,
  OrderStateName varchar(100) COLLATE NOCASE,
  OrderState varchar(150) COLLATE NOCASE,
  ColorName varchar(50) COLLATE NOCASE
);

-- The open platform's trade-status codes and their names.
CREATE TABLE TradeStatus (
  StatusName varchar(50) COLLATE NOCASE,
  Status varchar(50) COLLATE NOCASE
);

CREATE TABLE Postage (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Sheng varchar(100) COLLATE NOCASE,
  Shi varchar(50) COLLATE NOCASE,
  OrderNO int,
  Express varchar(30) COLLATE NOCASE,
  WeightT float,
  Weight float,
  WeightX float,
  PriceT1 float,
  PriceT2 float,
  Price float,
  PriceX float,
  ExceptArea varchar(50) COLLATE NOCASE,
  Memo varchar(100) COLLATE NOCASE
);

CREATE TABLE ChooseExpress (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  SellTag int,
  SerialNo int,
  SellTag_Name varchar(10) COLLATE NOCASE,
  Express varchar(20) COLLATE NOCASE,
  Memo varchar(50) COLLATE NOCASE
);

-- Shipping problems of sent parcels.
CREATE TABLE SaleMemo (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Create_Date datetime,
  State varchar(50) COLLATE NOCASE,
  CLState varchar(50) COLLATE NOCASE,
  ReceiveDate datetime,
  ExpressNO varchar(30) COLLATE NOCASE,
  TaobaoName varchar(30) COLLATE NOCASE,
  OrderNO varchar(30) COLLATE NOCASE,
  EmployeeName varchar(50) COLLATE NOCASE,
  Mobile varchar(50) COLLATE NOCASE,
  Tel varchar(50) COLLATE NOCASE,
  Addr varchar(160) COLLATE NOCASE,
  Addr_New varchar(160) COLLATE NOCASE,
  Spec varchar(50) COLLATE NOCASE,
  Spec_New varchar(50) COLLATE NOCASE,
  RePostDate datetime,
  ExpressNO_New varchar(30) COLLATE NOCASE,
  Memo varchar(200) COLLATE NOCASE
);
CREATE INDEX IX_SaleMemo_OrderNO ON SaleMemo (OrderNO);

-- Shop accounts on the platforms.
CREATE TABLE [Account] (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountType varchar(20) COLLATE NOCASE,
  UserName varchar(30) COLLATE NOCASE,
  [Password] varchar(200) COLLATE NOCASE,
  AppKey varchar(50) COLLATE NOCASE,
  AppSecret varchar(255) COLLATE NOCASE,
  SessionKey varchar(255) COLLATE NOCASE
);

-- Collection rules (groups and rules) and their field rows.
CREATE TABLE CJRule (
  ID int NOT NULL PRIMARY KEY,
  [Name] varchar(50) COLLATE NOCASE,
  FatherId int,
  URL varchar(255) COLLATE NOCASE,
  TableName varchar(20) COLLATE NOCASE,
  TableType int,
  KeyWordName varchar(10) COLLATE NOCASE,
  KeyWordName1 varchar(10) COLLATE NOCASE,
  CycSign1 varchar(255) COLLATE NOCASE,
  CycSign2 varchar(255) COLLATE NOCASE,
  CycSign3 varchar(255) COLLATE NOCASE,
  CycSign4 varchar(255) COLLATE NOCASE,
  CycSign varchar(255) COLLATE NOCASE,
  TDSign varchar(50) COLLATE NOCASE,
  TDSign1 varchar(50) COLLATE NOCASE,
  isMaster bit DEFAULT 0,
  CheckColorExist bit DEFAULT 0,
  isCjHuoHao bit DEFAULT 0,
  Web2CompleteSign varchar(120) COLLATE NOCASE
);

CREATE TABLE CJRuleConfig (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  GroupID int,
  OrderID int,
  FieldName varchar(20) COLLATE NOCASE,
  isGG bit DEFAULT 0,
  isCyc bit DEFAULT 0,
  isSaveM bit DEFAULT 0,
  Begin1 varchar(80) COLLATE NOCASE,
  End1 varchar(40) COLLATE NOCASE,
  Long1 int,
  Begin2 varchar(40) COLLATE NOCASE,
  End2 varchar(30) COLLATE NOCASE,
  Long2 int,
  Dispose varchar(100) COLLATE NOCASE,
  Dispose1 varchar(100) COLLATE NOCASE,
  ExceptValue varchar(100) COLLATE NOCASE,
  DefaultValue varchar(50) COLLATE NOCASE,
  isAdd bit DEFAULT 0,
  isCalcu bit DEFAULT 0,
  toSub bit DEFAULT 0,
  OneTimes bit DEFAULT 0
);
CREATE INDEX IX_CJRuleConfig_GroupID ON CJRuleConfig (GroupID);

-- Users, roles and rights.
CREATE TABLE UserInfo (
  UserId varchar(10) COLLATE NOCASE NOT NULL PRIMARY KEY,
  UserName varchar(10) COLLATE NOCASE,
  UserPassword varchar(200) COLLATE NOCASE,
  isKDPrint bit DEFAULT 0,
  UserKey varchar(40) COLLATE NOCASE
);

CREATE TABLE Role (
  RoleID int NOT NULL PRIMARY KEY,
  RoleName varchar(50) COLLATE NOCASE
);

CREATE TABLE RolePopedomSet (
  RoleID int,
  ModuleNO int,
  MainID int,
  IsBrowse bit DEFAULT 0,
  Popedom varchar(26) COLLATE NOCASE DEFAULT ''
);
CREATE INDEX IX_RolePopedomSet_RoleID ON RolePopedomSet (RoleID);
CREATE INDEX IX_RolePopedomSet_ModuleNO ON RolePopedomSet (ModuleNO);

CREATE TABLE Popedom (
  UserId varchar(10) COLLATE NOCASE,
  RoleID int,
  IsHave bit DEFAULT 0
);
CREATE INDEX IX_Popedom_UserId ON Popedom (UserId);

CREATE TABLE [Module] (
  ModuleNO int NOT NULL PRIMARY KEY,
  ModuleName varchar(20) COLLATE NOCASE,
  Operation varchar(26) COLLATE NOCASE
);

-- Display names of the operation characters of [Module].Operation.
CREATE TABLE [Sign] (
  ID varchar(1) COLLATE NOCASE NOT NULL PRIMARY KEY,
  [Name] varchar(50) COLLATE NOCASE
);

-- MAC holds the addresses of all adapters joined by ";", hence wider than one.
CREATE TABLE OperationLog (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  MDate datetime DEFAULT (datetime('now','localtime')),
  UserName varchar(30) COLLATE NOCASE,
  ComputerName varchar(50) COLLATE NOCASE,
  MAC varchar(200) COLLATE NOCASE,
  IPAddr varchar(50) COLLATE NOCASE,
  ModuleName varchar(20) COLLATE NOCASE,
  Operation varchar(50) COLLATE NOCASE
);
CREATE INDEX IX_OperationLog_MDate ON OperationLog (MDate);

-- The settings row shared by all workstations (exactly one row).
CREATE TABLE SysParam (
  CompanyName varchar(100) COLLATE NOCASE,
  PrintKind int,
  UniteKind int,
  ViewKindAfterCJ int,
  isSaveWeb bit DEFAULT 0,
  isRptSaveToTable bit DEFAULT 0,
  isPreviewAfterCJ bit DEFAULT 0,
  isCJSellTag bit DEFAULT 0,
  isUpdateSellTag bit DEFAULT 0,
  ProductNO_QZ varchar(20) COLLATE NOCASE,
  ProductNO_HZ varchar(20) COLLATE NOCASE,
  SalesMan_QZ varchar(20) COLLATE NOCASE,
  SalesMan_HZ varchar(20) COLLATE NOCASE,
  Express_QZ varchar(20) COLLATE NOCASE,
  Express_HZ varchar(20) COLLATE NOCASE,
  Color_QZ varchar(20) COLLATE NOCASE,
  Color_HZ varchar(20) COLLATE NOCASE,
  Spec_QZ varchar(20) COLLATE NOCASE,
  Spec_HZ varchar(20) COLLATE NOCASE,
  PNO_QZ varchar(20) COLLATE NOCASE,
  PNO_HZ varchar(20) COLLATE NOCASE,
  MessageKD text COLLATE NOCASE,
  MessageFH text COLLATE NOCASE,
  isP_ProductText bit DEFAULT 0,
  isP_ProductNO bit DEFAULT 0,
  isP_ProductName bit DEFAULT 0,
  isP_Color bit DEFAULT 0,
  isP_Spec bit DEFAULT 0,
  isP_Qty bit DEFAULT 0,
  isP_Price bit DEFAULT 0,
  isP_Money bit DEFAULT 0,
  isP_Memo bit DEFAULT 0,
  isP_BuyMemo bit DEFAULT 0,
  isP_TotalQty bit DEFAULT 0,
  isP_TotalMoney bit DEFAULT 0,
  isP_ProductText1 bit DEFAULT 0,
  isP_ProductNO1 bit DEFAULT 0,
  isP_ProductName1 bit DEFAULT 0,
  isP_Color1 bit DEFAULT 0,
  isP_Spec1 bit DEFAULT 0,
  isP_StockAddr1 bit DEFAULT 0,
  CantDownloadPic bit DEFAULT 0,
  isCJPNameForBJBB bit DEFAULT 0,
  isRecWBQ_NO bit DEFAULT 0,
  isRidCity bit DEFAULT 0
);

-- Counters; the row 'ListNO' numbers the picture lists.
CREATE TABLE SysSeting (
  [Type] varchar(20) COLLATE NOCASE,
  [NO] int,
  SysDate datetime
);
CREATE INDEX IX_SysSeting_Type ON SysSeting ([Type]);

-- List numbers handed out before new ones are made.
CREATE TABLE UntappedListNO (
  ListNO varchar(16) COLLATE NOCASE
);

CREATE TABLE [Size] (
  SizeNO varchar(20) COLLATE NOCASE,
  [Size] varchar(20) COLLATE NOCASE,
  [NO] int
);
