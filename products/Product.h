#pragma once
#include "foundation/forms/Base1.h"
#include "products/ProductCommands.h"
#include <QImage>
#include <functional>
#include <memory>

class LookupComboBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmProduct;

// The two collection tabs and the collecting commands, which a library above
// this one supplies through TfrmProduct::CollectTabsFactory.
class ProductCollectTabs {
public:
    virtual ~ProductCollectTabs() = default;
    virtual void FormShow() {}
    virtual void TabShown(QWidget *) {}
};

// "产品资料": the item catalogue. The type tree on the left files the products;
// the grid lists those of the selected type with the SKU stock of the current
// one below it, the detail page edits one product with its pictures. Posted
// rows are written at once; pictures wait for Save.
class TfrmProduct : public TfrmBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 522;
    explicit TfrmProduct(QWidget *parent = nullptr);
    ~TfrmProduct() override;

    // State
    QString FTypeId = QStringLiteral("0");
    QString FListSQL;
    qint64 FPictureProductId = 0;
    int FCopyFirstRow = 0, FCopyLastRow = 0;

    // Components
    QTreeWidget *TreeView1;
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4;
    QAction *bbCollect, *bbDel1, *bbDel2, *bbDel3, *bbTheSame;
    // Set by whoever connects bbCollect to the collection of shop items; until
    // then "采集" stays off whatever the state and the rights.
    bool CollectConnected = false;
    // Fills TabSheet3 and TabSheet4 and connects the collecting commands of a
    // window being built; unset, the tabs stay empty.
    static inline std::function<std::unique_ptr<ProductCollectTabs>(TfrmProduct &)> CollectTabsFactory;
    std::unique_ptr<ProductCollectTabs> CollectTabs;
    Query *ADOProductType, *ADOStcok, *ADOPicture;
    DataGrid *DBGrid2;             // SKU stock
    QWidget *PanelStock;
    QLabel *lbNumIid;
    QCheckBox *cbShowZero;         // "显示库存为零的数据"
    LookupComboBox *cbType;
    QComboBox *cbUnit;
    QLineEdit *edProductText, *edProductNO, *edProductName, *edProviderName, *edBarcode, *edCostPrice, *edkcQty,
        *edxsQty, *edPrice, *edWeight, *edStockAddr, *edMemo;
    // Pictures: Image1/TabSet1 on the detail page, Image2/TabSet2 under the tree.
    QLabel *Image1, *Image2;
    QTabBar *TabSet1, *TabSet2;
    QPushButton *SpeedButton1, *SpeedButton2;
    int Image1Tag = 1, Image2Tag = 1;   // 1 JPEG, 0 bitmap
    QImage Picture1, Picture2;

    // Type tree and list
    void BuildTree();
    // The tree read again (types added or removed since); the selected type
    // stays selected while it exists. True when another type was selected and
    // its list read.
    bool ReloadTree();
    // Types made, renamed or deleted elsewhere since the tree was read come
    // into it (not while a product is being typed). True when they did.
    bool followTypes();
    bool noTypes() const;
    // Why 新增 is off while the selected type takes no products; empty when it does.
    QString addRefusal() const;
    void TreeView1Change(QTreeWidgetItem *node);
    void RefreshData() override;
    void UpdateButtons(bool editing) override;
    bool Granted(int position) const override;
    void FormShow() override;
    void FormActivate() override;
    void DiscardOnClose() override;
    void AdoItemAfterOpen() override;
    void DataSource1DataChange() override;
    void DataSource1StateChange() override;

    // Commands
    void bbAddClick() override;
    void bbEditClick() override;
    void bbDelClick() override;
    void bbDel2Click();
    void bbDel3Click();
    void bbSaveClick() override;
    void bbCancelClick() override;
    void bbRefreshClick() override;
    void bbFindClick() override;
    void bbTheSameClick();
    // The preview switch is down at every opening and not kept per user.
    void bbIsPrintPreviewClick() override {}
    void LoadStock();

    // Pictures (ProductPictures.cpp)
    void LoadPictures();
    void ShowDetailPicture();
    void ShowStripPicture();
    void TabSetClick(int index);
    // Adds a picture file; false (with a message) when it is neither JPEG nor bitmap.
    bool AddPicture(const QString &fileName);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void ImageDblClick(bool detail);
    // A picture name from the data that may stand in GoodsPic/ (no separators, no "..").
    static bool SafePictureName(const QString &name);

    // The copy-down range as the mouse leaves it (rows from 1).
    void setCopyRange(int pressedRow, int releasedRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The collecting commands run through the window's error display.
    friend class ProductCollect;

private:
    void buildDetailPage();
    void buildPictureControls(QWidget *detailPanel, QWidget *stripPanel);
    // The save checks; false after showing the failure.
    bool checkSave();
    void writeProduct();
    void refuse(const QString &text, const QString &caption, QWidget *focus);
    void closePictures();
    void fillStrip(QTabBar *strip, QLabel *image, bool detail);
    void showPicture(QLabel *image, QImage &picture, int &tag);
    bool m_detailFlag = false, m_stripFlag = false;
    bool m_typeChosen = false;
    QString m_typesRead;   // the types as the tree shows them
    QTreeWidgetItem *m_selectedNode = nullptr;
};
