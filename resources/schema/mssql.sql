-- Base schema for SQL Server.
-- Create the database with a Chinese collation (for example Chinese_PRC_CI_AS):
-- the text columns take the database's collation, which decides both how Chinese
-- text is stored in varchar columns and that comparisons ignore case.
-- Batches are separated by lines holding only GO. Keep the column lists in step
-- with sqlite.sql.

-- One row per line of a platform order.
CREATE TABLE [Order] (
  OrderID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  IsGet bit DEFAULT 0,
  IsGet1 bit DEFAULT 0,
  isRepeat bit DEFAULT 0,
  SellTag int DEFAULT 0,
  RecNO int,
  OrderNO varchar(50),
  ListNO varchar(30),
  isPrint bit DEFAULT 0,
  isOut bit DEFAULT 0,
  PrintDate datetime,
  SellerID varchar(30),
  TaobaoName varchar(30),
  EmployeeName varchar(50),
  Company varchar(50),
  Country varchar(20),
  Sheng varchar(16),
  Shi varchar(50),
  Qu varchar(16),
  Addr1 varchar(160),
  Addr varchar(160),
  PostCode varchar(20),
  Mobile varchar(50),
  Tel varchar(50),
  EMail varchar(30),
  ProductID int,
  ProductNO varchar(50),
  ProductText varchar(100),
  ProductName varchar(100),
  Color varchar(80),
  Spec varchar(80),
  StockAddr varchar(30),
  Unit varchar(10),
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
  Bank varchar(20),
  MoneyText varchar(100),
  Product varchar(80),
  ProductTextAll varchar(200),
  SalesMan varchar(50),
  OrderDate datetime,
  PayDate datetime,
  BuyMemo varchar(200),
  Memo varchar(255),
  OrderState varchar(30),
  OrderStateNO int,
  CjBatch varchar(30),
  PrintBatch varchar(30),
  Forward varchar(30),
  Express varchar(30),
  ExpressNO varchar(30),
  FH_Error varchar(100),
  Pic_ID varchar(100),
  BigPic_ID varchar(100),
  ProviderName varchar(50),
  UserID varchar(10),
  BuyTimes int,
  Agents varchar(100),
  OrderKind int
);
GO
CREATE INDEX IX_Order_OrderNO ON [Order] (OrderNO);
GO
CREATE INDEX IX_Order_ListNO ON [Order] (ListNO);
GO
CREATE INDEX IX_Order_RecNO ON [Order] (RecNO);
GO
CREATE INDEX IX_Order_CjBatch ON [Order] (CjBatch);
GO
CREATE INDEX IX_Order_PrintBatch ON [Order] (PrintBatch);
GO
CREATE INDEX IX_Order_IsGet ON [Order] (IsGet);
GO
CREATE INDEX IX_Order_isRepeat ON [Order] (isRepeat);
GO

-- Address book: parcel keys of consignees at addresses; a pair gets a new key
-- once its last parcel is printed, numbered or shipped.
CREATE TABLE [Address] (
  ID int NOT NULL PRIMARY KEY,
  Addr varchar(255),
  EmployeeName varchar(50)
);
GO
CREATE INDEX IX_Address_Addr ON [Address] (Addr, EmployeeName);
GO

CREATE TABLE Product (
  ProductID int NOT NULL PRIMARY KEY,
  ProductText varchar(100),
  ProductNO varchar(50),
  ProductName varchar(100),
  TypeID int,
  Barcode varchar(20),
  ProviderName varchar(50),
  Unit varchar(10),
  CostPrice float,
  Price float,
  kcQty float,
  xsQty float,
  Weight float,
  StockAddr varchar(30),
  Memo varchar(255),
  State int,
  Create_Date datetime,
  ListNO varchar(16),
  Recoll varchar(30),
  Num_iid varchar(30),
  Cid varchar(20),
  Pic_ID varchar(100),
  BigPic_ID varchar(100),
  seller_nick varchar(30)
);
GO
CREATE INDEX IX_Product_ProductNO ON Product (ProductNO);
GO
CREATE INDEX IX_Product_Num_iid ON Product (Num_iid);
GO
CREATE INDEX IX_Product_ListNO ON Product (ListNO);
GO
CREATE INDEX IX_Product_ProductText ON Product (ProductText);
GO

CREATE TABLE Product_Pic (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  ListNO varchar(16),
  Pic image
);
GO
CREATE INDEX IX_Product_Pic_ListNO ON Product_Pic (ListNO);
GO

-- SKU stock rows of collected items.
CREATE TABLE Product_Stock (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  ProductNO_D varchar(50),
  Color varchar(30),
  Spec varchar(50),
  StockAddr varchar(30),
  Price float,
  Qty float,
  Num_iid varchar(30),
  Sku_id varchar(30)
);
GO
CREATE INDEX IX_Product_Stock_Num_iid ON Product_Stock (Num_iid);
GO
CREATE INDEX IX_Product_Stock_ProductNO_D ON Product_Stock (ProductNO_D);
GO

CREATE VIEW V_Stock AS
SELECT s.Sku_id, s.Num_iid, p.Cid, p.seller_nick, s.ProductNO_D, s.Color, s.Spec, s.Qty, p.ProductText
FROM Product_Stock s INNER JOIN Product p ON s.Num_iid = p.Num_iid;
GO

CREATE TABLE ProductType (
  TypeID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  TypeNO varchar(6),
  TypeName varchar(20),
  Memo varchar(255),
  ParentID int DEFAULT 0
);
GO

-- Names of the platform's SKU properties, filled while collecting.
CREATE TABLE ItemProps (
  pid varchar(30),
  vid varchar(30),
  pName varchar(100),
  [name] varchar(100)
);
GO
CREATE INDEX IX_ItemProps_pid ON ItemProps (pid);
GO

CREATE TABLE Providers (
  ProviderNO int NOT NULL PRIMARY KEY,
  ProviderName varchar(50),
  Recoll varchar(50),
  Addr varchar(100),
  Manager varchar(10),
  Linkman varchar(10),
  MovePhone varchar(20),
  Phone1 varchar(15),
  Phone2 varchar(15),
  Fax varchar(15),
  Web varchar(30),
  EMail varchar(30),
  Bank varchar(50),
  Accounts varchar(30),
  TaxNO varchar(15),
  Memo varchar(255),
  State int DEFAULT 0
);
GO

-- Senders printed on waybills.
CREATE TABLE Company (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  TaobaoName varchar(30),
  CompanyName varchar(50),
  EmployeeName varchar(20),
  Mobile varchar(50),
  Tel varchar(50),
  Sheng varchar(10),
  Shi varchar(10),
  Qu varchar(10),
  Addr1 varchar(100),
  PostCode varchar(10),
  Web varchar(100),
  [Password] varchar(200),
  Memo varchar(50),
  CompanyInfo varchar(max)
);
GO

-- Lookup lists, one list per SystemType.
CREATE TABLE T_System (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  SystemNO varchar(50),
  SystemName varchar(100),
  SystemType varchar(50),
  Memo varchar(50)
);
GO
CREATE INDEX IX_T_System_SystemType ON T_System (SystemType);
GO

CREATE TABLE Fee (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  Create_Date datetime,
  [Type] varchar(20),
  [Money] float,
  Memo varchar(200)
);
GO

CREATE TABLE [Check] (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  CheckType varchar(10),
  BillNO varchar(20),
  [Date] datetime,
  Payee varchar(100),
  AccountNO varchar(255),
  [Money] float,
  Purpose varchar(20),
  SubjoinInfo varchar(max)
);
GO

CREATE TABLE Bank (
  BankName varchar(100),
  AccountNO varchar(300)
);
GO

-- User-defined reports: groups and reports, and their condition controls.
CREATE TABLE ReportInfo (
  ID int NOT NULL PRIMARY KEY,
  [Name] varchar(50),
  FatherId int,
  frontSQL varchar(max),
  lastSQL varchar(max)
);
GO

CREATE TABLE ReportConfig (
  GroupID int,
  KindID int,
  [Number] int,
  KJName varchar(20),
  KJLeft int,
  KJTop int,
  KJWidth int,
  KJHeight int,
  CS varchar(100),
  IsNum bit DEFAULT 0,
  OperSign varchar(2),
  [Default] varchar(200)
);
GO
CREATE INDEX IX_ReportConfig_GroupID ON ReportConfig (GroupID);
GO

-- Report designs kept in the database.
CREATE TABLE ReportTable (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  RptName varchar(100),
  RptType varchar(10),
  LastDate datetime,
  RptDesign image
);
GO
CREATE INDEX IX_ReportTable_RptName ON ReportTable (RptName);
GO

CREATE TABLE OrderState (
  OrderStateNO int,
  OrderStateName varchar(100),
  OrderState varchar(150),
  ColorName varchar(50)
);
GO

-- The open platform's trade-status codes and their names.
CREATE TABLE TradeStatus (
  StatusName varchar(50),
  Status varchar(50)
);
GO

CREATE TABLE Postage (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  Sheng varchar(100),
  Shi varchar(50),
  OrderNO int,
  Express varchar(30),
  WeightT float,
  Weight float,
  WeightX float,
  PriceT1 float,
  PriceT2 float,
  Price float,
  PriceX float,
  ExceptArea varchar(50),
  Memo varchar(100)
);
GO

CREATE TABLE ChooseExpress (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  SellTag int,
  SerialNo int,
  SellTag_Name varchar(10),
  Express varchar(20),
  Memo varchar(50)
);
GO

-- Shipping problems of sent parcels.
CREATE TABLE SaleMemo (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  Create_Date datetime,
  State varchar(50),
  CLState varchar(50),
  ReceiveDate datetime,
  ExpressNO varchar(30),
  TaobaoName varchar(30),
  OrderNO varchar(30),
  EmployeeName varchar(50),
  Mobile varchar(50),
  Tel varchar(50),
  Addr varchar(160),
  Addr_New varchar(160),
  Spec varchar(50),
  Spec_New varchar(50),
  RePostDate datetime,
  ExpressNO_New varchar(30),
  Memo varchar(200)
);
GO
CREATE INDEX IX_SaleMemo_OrderNO ON SaleMemo (OrderNO);
GO

-- Shop accounts on the platforms.
CREATE TABLE [Account] (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  AccountType varchar(20),
  UserName varchar(30),
  [Password] varchar(200),
  AppKey varchar(50),
  AppSecret varchar(255),
  SessionKey varchar(255)
);
GO

-- Collection rules (groups and rules) and their field rows.
CREATE TABLE CJRule (
  ID int NOT NULL PRIMARY KEY,
  [Name] varchar(50),
  FatherId int,
  URL varchar(255),
  TableName varchar(20),
  TableType int,
  KeyWordName varchar(10),
  KeyWordName1 varchar(10),
  CycSign1 varchar(255),
  CycSign2 varchar(255),
  CycSign3 varchar(255),
  CycSign4 varchar(255),
  CycSign varchar(255),
  TDSign varchar(50),
  TDSign1 varchar(50),
  isMaster bit DEFAULT 0,
  CheckColorExist bit DEFAULT 0,
  isCjHuoHao bit DEFAULT 0,
  Web2CompleteSign varchar(120)
);
GO

CREATE TABLE CJRuleConfig (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  GroupID int,
  OrderID int,
  FieldName varchar(20),
  isGG bit DEFAULT 0,
  isCyc bit DEFAULT 0,
  isSaveM bit DEFAULT 0,
  Begin1 varchar(80),
  End1 varchar(40),
  Long1 int,
  Begin2 varchar(40),
  End2 varchar(30),
  Long2 int,
  Dispose varchar(100),
  Dispose1 varchar(100),
  ExceptValue varchar(100),
  DefaultValue varchar(50),
  isAdd bit DEFAULT 0,
  isCalcu bit DEFAULT 0,
  toSub bit DEFAULT 0,
  OneTimes bit DEFAULT 0
);
GO
CREATE INDEX IX_CJRuleConfig_GroupID ON CJRuleConfig (GroupID);
GO

-- Users, roles and rights.
CREATE TABLE UserInfo (
  UserId varchar(10) NOT NULL PRIMARY KEY,
  UserName varchar(10),
  UserPassword varchar(200),
  isKDPrint bit DEFAULT 0,
  UserKey varchar(40)
);
GO

CREATE TABLE Role (
  RoleID int NOT NULL PRIMARY KEY,
  RoleName varchar(50)
);
GO

CREATE TABLE RolePopedomSet (
  RoleID int,
  ModuleNO int,
  MainID int,
  IsBrowse bit DEFAULT 0,
  Popedom varchar(26) DEFAULT ''
);
GO
CREATE INDEX IX_RolePopedomSet_RoleID ON RolePopedomSet (RoleID);
GO
CREATE INDEX IX_RolePopedomSet_ModuleNO ON RolePopedomSet (ModuleNO);
GO

CREATE TABLE Popedom (
  UserId varchar(10),
  RoleID int,
  IsHave bit DEFAULT 0
);
GO
CREATE INDEX IX_Popedom_UserId ON Popedom (UserId);
GO

CREATE TABLE [Module] (
  ModuleNO int NOT NULL PRIMARY KEY,
  ModuleName varchar(20),
  Operation varchar(26)
);
GO

-- Display names of the operation characters of [Module].Operation.
CREATE TABLE [Sign] (
  ID varchar(1) NOT NULL PRIMARY KEY,
  [Name] varchar(50)
);
GO

-- MAC holds the addresses of all adapters joined by ";", hence wider than one.
CREATE TABLE OperationLog (
  ID int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  MDate datetime DEFAULT GETDATE(),
  UserName varchar(30),
  ComputerName varchar(50),
  MAC varchar(200),
  IPAddr varchar(50),
  ModuleName varchar(20),
  Operation varchar(50)
);
GO
CREATE INDEX IX_OperationLog_MDate ON OperationLog (MDate);
GO

-- The settings row shared by all workstations (exactly one row).
CREATE TABLE SysParam (
  CompanyName varchar(100),
  PrintKind int,
  UniteKind int,
  ViewKindAfterCJ int,
  isSaveWeb bit DEFAULT 0,
  isRptSaveToTable bit DEFAULT 0,
  isPreviewAfterCJ bit DEFAULT 0,
  isCJSellTag bit DEFAULT 0,
  isUpdateSellTag bit DEFAULT 0,
  ProductNO_QZ varchar(20),
  ProductNO_HZ varchar(20),
  SalesMan_QZ varchar(20),
  SalesMan_HZ varchar(20),
  Express_QZ varchar(20),
  Express_HZ varchar(20),
  Color_QZ varchar(20),
  Color_HZ varchar(20),
  Spec_QZ varchar(20),
  Spec_HZ varchar(20),
  PNO_QZ varchar(20),
  PNO_HZ varchar(20),
  MessageKD varchar(max),
  MessageFH varchar(max),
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
GO

-- Counters; the row 'ListNO' numbers the picture lists.
CREATE TABLE SysSeting (
  [Type] varchar(20),
  [NO] int,
  SysDate datetime
);
GO
CREATE INDEX IX_SysSeting_Type ON SysSeting ([Type]);
GO

-- List numbers handed out before new ones are made.
CREATE TABLE UntappedListNO (
  ListNO varchar(16)
);
GO

CREATE TABLE [Size] (
  SizeNO varchar(20),
  [Size] varchar(20),
  [NO] int
);
GO
