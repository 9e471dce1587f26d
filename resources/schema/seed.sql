-- Seed rows of a new database, valid on both database kinds (Booleans 1/0,
-- dates as quoted text). Statements end with ";" at the end of a line.

-- Display names of the operation characters used in [Module].Operation; the
-- characters of a module stand in the positions of its rights string. H, I and
-- J are the operations of user-defined reports.
INSERT INTO [Sign] (ID, [Name]) VALUES ('A', '新增/修改');
INSERT INTO [Sign] (ID, [Name]) VALUES ('B', '删除');
INSERT INTO [Sign] (ID, [Name]) VALUES ('C', '查找');
INSERT INTO [Sign] (ID, [Name]) VALUES ('D', '另存为');
INSERT INTO [Sign] (ID, [Name]) VALUES ('E', '打印设置');
INSERT INTO [Sign] (ID, [Name]) VALUES ('F', '打印');
INSERT INTO [Sign] (ID, [Name]) VALUES ('G', '采集');
INSERT INTO [Sign] (ID, [Name]) VALUES ('H', '查询');
INSERT INTO [Sign] (ID, [Name]) VALUES ('I', '打印');
INSERT INTO [Sign] (ID, [Name]) VALUES ('J', '另存为');
INSERT INTO [Sign] (ID, [Name]) VALUES ('K', '编辑模板');

-- One row per menu module, named by its menu caption. Operation "0" marks a
-- main module (a menu group); an empty text a module that is only enabled or not.
-- The supplier window checks the rights of 511, so that row carries its operations.
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (1, '系统(&S)', '0');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (2, '工具(&T)', '0');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (3, '报表(&R)', '0');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (4, '帮助(&H)', '0');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (5, '基础信息(&B)', '0');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (6, '财务票据(&F)', '0');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (7, '网店管理(&S)', '0');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (8, '库存管理(&K)', '0');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (101, '修改密码', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (102, '角色管理', 'AB');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (103, '用户管理', 'ABCDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (104, '用户权限', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (105, '参数设置', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (106, '操作日志', 'CDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (110, '退出(&X)', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (201, '报表设计(&E)', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (203, '设置输入法', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (204, '报表设计器', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (208, '系统初始化', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (209, '数据库备份', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (210, '数据库还原', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (212, '采集规则设计', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (221, '导入模板', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (222, '备份模板', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (301, '报表查询(&Q)', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (400, '在线升级', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (401, '开发商网站', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (402, '电子邮件', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (405, '用户手册(&H)', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (501, '基础资料设定', 'ABCDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (502, '账户设置', 'ABCDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (503, '发件信息', 'ABCDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (504, '订单状态设置', 'ABCDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (505, '邮资设定', 'ABCDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (506, '快递自动选择设定', 'ABCDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (511, '供应商类型', 'ABCDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (512, '供应商资料', '');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (521, '产品类别', 'AB');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (522, '产品资料', 'ABGD');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (601, '支票管理', 'ABCDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (701, '网店订单', 'ABGDK');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (702, '发货直通车', 'CDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (705, '发货问题记录', 'ABCDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (707, '经营费用登记', 'ABCDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (710, '订单明细查询', 'CDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (711, '订单汇总查询', 'CDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (712, '客服业绩统计', 'CDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (731, '客户信息分析', 'CDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (805, '多店库存同步', 'CDEF');
INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (807, '宝贝库存明细', 'CDEF');

-- The administrator: role 1 holds every module with every operation.
INSERT INTO Role (RoleID, RoleName) VALUES (1, '系统管理员');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 101, 1, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 102, 1, 1, '11');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 103, 1, 1, '111111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 104, 1, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 105, 1, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 106, 1, 1, '1111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 110, 1, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 201, 2, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 203, 2, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 204, 2, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 208, 2, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 209, 2, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 210, 2, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 212, 2, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 221, 2, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 222, 2, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 301, 3, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 400, 4, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 401, 4, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 402, 4, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 405, 4, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 501, 5, 1, '111111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 502, 5, 1, '111111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 503, 5, 1, '111111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 504, 5, 1, '111111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 505, 5, 1, '111111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 506, 5, 1, '111111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 511, 5, 1, '111111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 512, 5, 1, '');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 521, 5, 1, '11');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 522, 5, 1, '1111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 601, 6, 1, '111111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 701, 7, 1, '11111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 702, 7, 1, '1111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 705, 7, 1, '111111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 707, 7, 1, '111111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 710, 7, 1, '1111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 711, 7, 1, '1111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 712, 7, 1, '1111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 731, 7, 1, '1111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 805, 8, 1, '1111');
INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (1, 807, 8, 1, '1111');
-- The password is empty, stored in the legacy enciphered form; the first login
-- replaces it with a hash.
INSERT INTO UserInfo (UserId, UserName, UserPassword, isKDPrint, UserKey) VALUES ('system', '管理员', 'ED406BC220B07654', 0, 'e8c1f0a2-5b7d-4c39-9a64-3f2d8b71c0e5');
INSERT INTO Popedom (UserId, RoleID, IsHave) VALUES ('system', 1, 1);

-- Order states. A platform text belongs to the first state (in this order) one
-- of whose "/"-separated texts it contains; the names "等待发货" and "已发货"
-- are looked up by the main window.
INSERT INTO OrderState (OrderStateNO, OrderStateName, OrderState) VALUES (1, '等待买家付款', '等待买家付款/');
INSERT INTO OrderState (OrderStateNO, OrderStateName, OrderState) VALUES (2, '等待发货', '买家已付款/等待卖家发货/等待发货/');
INSERT INTO OrderState (OrderStateNO, OrderStateName, OrderState) VALUES (3, '已发货', '卖家已发货/等待买家确认/已发货/买家已签收/');
INSERT INTO OrderState (OrderStateNO, OrderStateName, OrderState) VALUES (4, '交易成功', '交易成功/');
INSERT INTO OrderState (OrderStateNO, OrderStateName, OrderState) VALUES (5, '交易关闭', '交易关闭/交易被关闭/');

-- Trade-status codes of the open platform and the names shown for them.
INSERT INTO TradeStatus (StatusName, Status) VALUES ('等待买家付款', 'WAIT_BUYER_PAY');
INSERT INTO TradeStatus (StatusName, Status) VALUES ('买家已付款', 'WAIT_SELLER_SEND_GOODS');
INSERT INTO TradeStatus (StatusName, Status) VALUES ('卖家已发货', 'WAIT_BUYER_CONFIRM_GOODS');
INSERT INTO TradeStatus (StatusName, Status) VALUES ('买家已签收', 'TRADE_BUYER_SIGNED');
INSERT INTO TradeStatus (StatusName, Status) VALUES ('交易成功', 'TRADE_FINISHED');
INSERT INTO TradeStatus (StatusName, Status) VALUES ('交易关闭', 'TRADE_CLOSED');
INSERT INTO TradeStatus (StatusName, Status) VALUES ('交易被关闭', 'TRADE_CLOSED_BY_TAOBAO');

-- Lookup lists. The entries of "基础类型" name the lists the dictionary window shows.
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('01', '计量单位', '基础类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('02', '经营费用类型', '基础类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('03', '快递公司', '基础类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('04', '颜色', '基础类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('05', '规格尺码', '基础类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('06', '店铺提成率', '基础类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('07', '客服号及提成率', '基础类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('08', '发货问题类型', '基础类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('09', '问题处理状态', '基础类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('01', '件', '计量单位');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('01', '商品问题', '发货问题类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('02', '快递慢', '发货问题类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('03', '快递返回', '发货问题类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('04', '退货', '发货问题类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('05', '换货', '发货问题类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('06', '电话不通', '发货问题类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('07', '地址不对', '发货问题类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('08', '改地址', '发货问题类型');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('01', '未处理', '问题处理状态');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('02', '处理中', '问题处理状态');
INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('03', '已处理', '问题处理状态');

-- The settings row shared by all workstations.
INSERT INTO SysParam (CompanyName, PrintKind, UniteKind, ViewKindAfterCJ, isSaveWeb, isRptSaveToTable, isPreviewAfterCJ, isCJSellTag, isUpdateSellTag
  , ProductNO_QZ, ProductNO_HZ, SalesMan_QZ, SalesMan_HZ, Express_QZ, Express_HZ, Color_QZ, Color_HZ, Spec_QZ, Spec_HZ, PNO_QZ, PNO_HZ, MessageKD, MessageFH
  , isP_ProductText, isP_ProductNO, isP_ProductName, isP_Color, isP_Spec, isP_Qty, isP_Price, isP_Money, isP_Memo, isP_BuyMemo, isP_TotalQty, isP_TotalMoney
  , isP_ProductText1, isP_ProductNO1, isP_ProductName1, isP_Color1, isP_Spec1, isP_StockAddr1, CantDownloadPic, isCJPNameForBJBB, isRecWBQ_NO, isRidCity)
VALUES ('', 0, 0, 0, 0, 0, 0, 0, 0
  , '', '', '', '', '', '', '', '', '', '', '', '', '', ''
  , 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0
  , 1, 1, 0, 1, 1, 0, 0, 0, 0, 0);
