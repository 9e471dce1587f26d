/*
 * A modal dialog for editing a report design: a toolbar of actions, a scrollable canvas that draws
 * the design and holds the selection, and a stacked side panel that shows the fields of the page,
 * a band or an object, whichever is selected. The dialog edits m_design, which it initializes from
 * the design passed in and on which the canvas is built. Panel edits go through objectEdited,
 * bandEdited or pageEdited, which change m_design, refresh the canvas and mark the dialog
 * modified. showSelection fills the panel while m_loading is set, so the signals raised by that
 * filling change nothing. Saving and preview go through the m_save and m_prepare handlers, and
 * closing with unsaved changes first asks whether to save.
 */
#include "platform/report/ui/ReportDesigner.h"
#include "platform/report/ui/ReportPageEditor.h"
#include "platform/report/ui/ReportDesignerCanvas.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/report/Pictures.h"
#include "platform/widgets/Dialogs.h"
#include <QAction>
#include <memory>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Positions in the stacked panel; buildPanel inserts the pages in this order, so each value is
// also its page's index.
enum PanelPage { PagePanel, BandPanel, ObjectPanel };

// Ordered like the items of the horizontal alignment combo box: the combo's current index picks
// the flag here.
const Qt::Alignment HorizontalAlignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
const Qt::Alignment VerticalAlignments[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};

QDoubleSpinBox *mmBox(QWidget *parent, double minimum = 0)
{
    return ReportPageEditor::mmBox(parent, minimum);
}

// Returns the first position whose flag is set in `a`, or 0 (left or top) when none is; e.g.
// AlignRight|AlignVCenter gives 2 against the horizontal list and 1 against the vertical one.
int indexOf(const Qt::Alignment (&list)[3], Qt::Alignment a)
{
    for (int i = 0; i < 3; ++i)
        if (a & list[i])
            return i;
    return 0;
}

// Boxes are found by these names (tests, style sheets).
void nameWidgets(std::initializer_list<std::pair<QWidget *, const char *>> widgets)
{
    for (const auto &[w, name] : widgets)
        w->setObjectName(QString::fromLatin1(name));
}

// The plain page view stands in for the full preview window; the designer
// shows its preview only through here.
void showPreview(QWidget *parent, const ReportDesign &design, const ReportDesigner::PrepareHandler &prepare)
{
    // The prepared pages point into the design they were laid out from: the
    // copy lives as long as the window.
    auto copy = std::make_shared<ReportDesign>(design);
    // The prepare handler lays out pages from the copy; when it gives nothing, no window opens and
    // the copy is released on return.
    std::optional<PreparedReport> report = prepare(*copy);
    if (!report)
        return;
    auto *view = new ReportPreview(parent);
    view->setAttribute(Qt::WA_DeleteOnClose);
    // The empty slot only holds a share of the copy, keeping it alive while the view exists; the
    // view deletes itself on close, and its connection, and with it this share, goes with it.
    QObject::connect(view, &QObject::destroyed, [copy] {});
    view->setReport(std::move(*report));
    view->open();
}

} // namespace

ReportDesigner::ReportDesigner(const ReportDesign &design, QWidget *parent) : QDialog(parent), m_design(design)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("报表设计"));
    setModal(true);

    auto *toolBar = new QToolBar(this);
    // Each action gets an object name so that action() can find it later, as the shortcut lines
    // below do.
    const auto add = [this, toolBar](const char *name, const QString &text, auto slot) {
        QAction *a = toolBar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
    };
    add("save", QStringLiteral("保存"), [this] { save(); });
    add("preview", QStringLiteral("预览"), [this] { preview(); });
    toolBar->addSeparator();
    add("addText", QStringLiteral("文本"), [this] { addText(); });
    add("addLine", QStringLiteral("线条"), [this] { addLine(); });
    add("addPicture", QStringLiteral("图片"), [this] { choosePicture(); });
    add("delete", QStringLiteral("删除"), [this] { deleteSelected(); });
    action(QStringLiteral("delete"))->setShortcut(QKeySequence::Delete);
    action(QStringLiteral("save"))->setShortcut(QKeySequence::Save);

    m_canvas = new ReportDesignerCanvas(m_design, this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_canvas);
    scroll->setBackgroundRole(QPalette::Dark);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(scroll);
    splitter->addWidget(buildPanel());
    splitter->setStretchFactor(0, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter);
    // Default size, narrowed below to the screen's free area less a margin.
    resize(1100, 760);
    // On a small screen the designer opens within it.
    if (const QScreen *screen = this->screen())
        resize(size().boundedTo(screen->availableGeometry().size() - QSize(40, 60)));

    // A drag on the canvas changes the object's geometry, so the panel is refilled and the design
    // counts as modified.
    connect(m_canvas, &ReportDesignerCanvas::selectionChanged, this, &ReportDesigner::showSelection);
    connect(m_canvas, &ReportDesignerCanvas::objectGeometryChanged, this, [this] {
        showSelection();
        setModified();
    });
    // Fills the panel for the canvas's first selection.
    showSelection();
}

QAction *ReportDesigner::action(const QString &name) const
{
    // The actions are children of the toolbar, which is a child of the dialog; findChild searches
    // recursively and gives null for an unknown name.
    return findChild<QAction *>(name);
}

QWidget *ReportDesigner::buildPanel()
{
    m_panel = new QStackedWidget(this);
    m_panel->setObjectName(QStringLiteral("panel"));
    m_panel->insertWidget(PagePanel, buildPagePage());
    m_panel->insertWidget(BandPanel, buildBandPage());
    m_panel->insertWidget(ObjectPanel, buildObjectPage());
    // Keeps the form fields readable when the splitter is dragged toward the panel.
    m_panel->setMinimumWidth(280);
    return m_panel;
}

QWidget *ReportDesigner::buildObjectPage()
{
    auto *w = new QWidget(this);
    auto *form = new QFormLayout(w);
    m_name = new QLineEdit(w);
    m_left = mmBox(w);
    m_top = mmBox(w);
    m_width = mmBox(w);
    m_height = mmBox(w);
    m_text = new QPlainTextEdit(w);
    m_fontFamily = new QFontComboBox(w);
    m_fontSize = new QDoubleSpinBox(w);
    m_fontSize->setRange(1, 200);
    m_fontSize->setDecimals(1);
    m_bold = new QCheckBox(QStringLiteral("粗体"), w);
    m_italic = new QCheckBox(QStringLiteral("斜体"), w);
    m_underline = new QCheckBox(QStringLiteral("下划线"), w);
    m_wordWrap = new QCheckBox(QStringLiteral("自动换行"), w);
    m_hAlign = new QComboBox(w);
    m_hAlign->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    m_vAlign = new QComboBox(w);
    m_vAlign->addItems({QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
    m_frameLeft = new QCheckBox(QStringLiteral("左"), w);
    m_frameTop = new QCheckBox(QStringLiteral("上"), w);
    m_frameRight = new QCheckBox(QStringLiteral("右"), w);
    m_frameBottom = new QCheckBox(QStringLiteral("下"), w);
    m_lineWidth = mmBox(w);
    // Line widths are small millimetre values, hence the finer step.
    m_lineWidth->setSingleStep(0.1);

    nameWidgets({{m_name, "name"}, {m_left, "left"}, {m_top, "top"}, {m_width, "width"}, {m_height, "height"},
                 {m_text, "text"}, {m_fontFamily, "fontFamily"}, {m_fontSize, "fontSize"}, {m_bold, "bold"},
                 {m_italic, "italic"}, {m_underline, "underline"}, {m_wordWrap, "wordWrap"}, {m_hAlign, "hAlign"},
                 {m_vAlign, "vAlign"}, {m_frameLeft, "frameLeft"}, {m_frameTop, "frameTop"},
                 {m_frameRight, "frameRight"}, {m_frameBottom, "frameBottom"}, {m_lineWidth, "lineWidth"}});
    auto *style = new QHBoxLayout;
    for (QCheckBox *c : {m_bold, m_italic, m_underline})
        style->addWidget(c);
    auto *frame = new QHBoxLayout;
    for (QCheckBox *c : {m_frameLeft, m_frameTop, m_frameRight, m_frameBottom})
        frame->addWidget(c);

    form->addRow(QStringLiteral("名称"), m_name);
    form->addRow(QStringLiteral("左"), m_left);
    form->addRow(QStringLiteral("上"), m_top);
    form->addRow(QStringLiteral("宽"), m_width);
    form->addRow(QStringLiteral("高"), m_height);
    form->addRow(QStringLiteral("文本"), m_text);
    form->addRow(QStringLiteral("字体"), m_fontFamily);
    form->addRow(QStringLiteral("字号"), m_fontSize);
    form->addRow(QString(), style);
    form->addRow(QStringLiteral("水平对齐"), m_hAlign);
    form->addRow(QStringLiteral("垂直对齐"), m_vAlign);
    form->addRow(QString(), m_wordWrap);
    form->addRow(QStringLiteral("边框"), frame);
    form->addRow(QStringLiteral("线宽"), m_lineWidth);

    // Each box changes only its own field, so that the rounding of the other
    // boxes never reaches the design.
    using Edit = std::function<void(ReportObject &)>;
    // Turns an edit into a slot that ignores the signal's arguments; objectEdited drops the edit
    // while the panel is loading or when no object is selected.
    const auto onEdit = [this](Edit edit) {
        return [this, edit] { objectEdited(edit); };
    };
    connect(m_name, &QLineEdit::textEdited, this, onEdit([this](ReportObject &o) { o.name = m_name->text(); }));
    // Only o.left is written, so the other fields keep their exact values even if their boxes show
    // them rounded.
    connect(m_left, &QDoubleSpinBox::valueChanged, this, onEdit([this](ReportObject &o) { o.left = Mm(m_left->value()); }));
    connect(m_top, &QDoubleSpinBox::valueChanged, this, onEdit([this](ReportObject &o) { o.top = Mm(m_top->value()); }));
    connect(m_width, &QDoubleSpinBox::valueChanged, this,
            onEdit([this](ReportObject &o) { o.width = Mm(m_width->value()); }));
    connect(m_height, &QDoubleSpinBox::valueChanged, this,
            onEdit([this](ReportObject &o) { o.height = Mm(m_height->value()); }));
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this,
            onEdit([this](ReportObject &o) { o.lineWidth = Mm(m_lineWidth->value()); }));
    // textChanged also fires when the editor is filled programmatically; the comparison leaves
    // o.text alone when the editor holds the same text.
    connect(m_text, &QPlainTextEdit::textChanged, this, onEdit([this](ReportObject &o) {
        if (o.text != m_text->toPlainText())
            o.text = m_text->toPlainText();
    }));
    connect(m_fontFamily, &QFontComboBox::currentFontChanged, this,
            onEdit([this](ReportObject &o) { o.font.setFamily(m_fontFamily->currentFont().family()); }));
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this,
            onEdit([this](ReportObject &o) { o.font.setPointSizeF(m_fontSize->value()); }));
    connect(m_bold, &QCheckBox::toggled, this, onEdit([this](ReportObject &o) { o.font.setBold(m_bold->isChecked()); }));
    connect(m_italic, &QCheckBox::toggled, this,
            onEdit([this](ReportObject &o) { o.font.setItalic(m_italic->isChecked()); }));
    connect(m_underline, &QCheckBox::toggled, this,
            onEdit([this](ReportObject &o) { o.font.setUnderline(m_underline->isChecked()); }));
    connect(m_wordWrap, &QCheckBox::toggled, this,
            onEdit([this](ReportObject &o) { o.wordWrap = m_wordWrap->isChecked(); }));
    // Either combo box rewrites the whole alignment from both current indexes, so any other
    // alignment flags the object held are dropped.
    const Edit alignment = [this](ReportObject &o) {
        o.alignment = HorizontalAlignments[m_hAlign->currentIndex()] | VerticalAlignments[m_vAlign->currentIndex()];
    };
    for (QComboBox *c : {m_hAlign, m_vAlign})
        connect(c, &QComboBox::currentIndexChanged, this, onEdit(alignment));
    const std::pair<QCheckBox *, ReportObject::FrameSide> sides[] = {{m_frameLeft, ReportObject::LeftSide},
                                                                     {m_frameTop, ReportObject::TopSide},
                                                                     {m_frameRight, ReportObject::RightSide},
                                                                     {m_frameBottom, ReportObject::BottomSide}};
    for (const auto &[check, side] : sides) {
        // Sets or clears only this side's bit: with Left|Top, unchecking the top box leaves Left.
        // The onEdit slot is built and called at once with the toggled state.
        connect(check, &QCheckBox::toggled, this, [this, onEdit, side = side](bool on) {
            onEdit([side, on](ReportObject &o) { o.frame = on ? (o.frame | side) : (o.frame & ~side); })();
        });
    }
    return w;
}

QWidget *ReportDesigner::buildBandPage()
{
    auto *w = new QWidget(this);
    auto *form = new QFormLayout(w);
    m_bandHeight = mmBox(w);
    m_bandHeight->setObjectName(QStringLiteral("bandHeight"));
    form->addRow(QStringLiteral("区域高度"), m_bandHeight);
    // Each change of the box sets the selected band's height through bandEdited.
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, [this] { bandEdited(); });
    return w;
}

QWidget *ReportDesigner::buildPagePage()
{
    m_pageEditor = new ReportPageEditor(this);
    // The page editor reports its own edits; pageEdited copies its whole page back into the
    // design.
    connect(m_pageEditor, &ReportPageEditor::edited, this, [this] { pageEdited(); });
    return m_pageEditor;
}

// Fills the panel from the selection; the boxes' signals change nothing meanwhile.
void ReportDesigner::showSelection()
{
    // Held while the boxes are filled, since each setter below may emit the signals connected in
    // buildObjectPage.
    m_loading = true;
    if (const ReportObject *o = m_canvas->object()) {
        m_panel->setCurrentIndex(ObjectPanel);
        m_name->setText(o->name);
        m_left->setValue(o->left.value);
        m_top->setValue(o->top.value);
        m_width->setValue(o->width.value);
        m_height->setValue(o->height.value);
        // setPlainText replaces the editor's contents; skipping it when the text is equal leaves
        // the editor as it is while the user types into it.
        if (m_text->toPlainText() != o->text)
            m_text->setPlainText(o->text);
        m_fontFamily->setCurrentFont(o->font);
        m_fontSize->setValue(o->font.pointSizeF());
        m_bold->setChecked(o->font.bold());
        m_italic->setChecked(o->font.italic());
        m_underline->setChecked(o->font.underline());
        m_wordWrap->setChecked(o->wordWrap);
        m_hAlign->setCurrentIndex(indexOf(HorizontalAlignments, o->alignment));
        m_vAlign->setCurrentIndex(indexOf(VerticalAlignments, o->alignment));
        m_frameLeft->setChecked(o->frame & ReportObject::LeftSide);
        m_frameTop->setChecked(o->frame & ReportObject::TopSide);
        m_frameRight->setChecked(o->frame & ReportObject::RightSide);
        m_frameBottom->setChecked(o->frame & ReportObject::BottomSide);
        m_lineWidth->setValue(o->lineWidth.value);
        // The text, font and alignment fields apply only to text objects; for lines and pictures
        // they are still filled but disabled.
        const bool isText = o->type == ReportObject::Text;
        for (QWidget *t : std::initializer_list<QWidget *>{m_text, m_fontFamily, m_fontSize, m_bold, m_italic, m_underline,
                                                           m_wordWrap, m_hAlign, m_vAlign})
            t->setEnabled(isText);
    } else if (const ReportBand *b = m_canvas->band()) {
        m_panel->setCurrentIndex(BandPanel);
        m_bandHeight->setValue(b->height.value);
    } else {
        m_panel->setCurrentIndex(PagePanel);
        // With neither an object nor a band selected, the page settings are shown.
        m_pageEditor->setPage(m_design.page);
    }
    m_loading = false;
}

void ReportDesigner::objectEdited(const std::function<void(ReportObject &)> &edit)
{
    // The selection can be empty or a band only, in which case no object is edited.
    ReportObject *o = m_canvas->object();
    if (m_loading || !o)
        return;
    edit(*o);
    // An object edit only needs a repaint, unlike band and page edits, which call designChanged.
    m_canvas->update();
    setModified();
}

void ReportDesigner::bandEdited()
{
    ReportBand *b = m_canvas->band();
    if (m_loading || !b)
        return;
    // The height is written straight from the box; designChanged then refreshes the canvas for the
    // new band size.
    b->height = Mm(m_bandHeight->value());
    m_canvas->designChanged();
    setModified();
}

void ReportDesigner::pageEdited()
{
    if (m_loading)
        return;
    // The whole page is replaced by the editor's, not only the field that changed.
    m_design.page = m_pageEditor->page();
    m_canvas->designChanged();
    setModified();
}

void ReportDesigner::setModified()
{
    m_modified = true;
    // The star in the title marks unsaved changes until save() succeeds.
    setWindowTitle(QStringLiteral("报表设计 *"));
}

ReportBand *ReportDesigner::targetBand()
{
    // New objects go into the selected band, or else into the first band; null when the design has
    // no bands.
    if (ReportBand *b = m_canvas->band())
        return b;
    return m_design.bands().empty() ? nullptr : &m_design.bands().front();
}

QString ReportDesigner::uniqueName(const QString &prefix) const
{
    // Compares without case, so "memo1" blocks "Memo1".
    const auto taken = [this](const QString &name) {
        for (const ReportBand &b : m_design.bands())
            for (const ReportObject &o : b.objects)
                if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
        return false;
    };
    // Tries prefix1, prefix2, … and gives the first name no object in any band uses; with Memo1
    // and memo2 taken, it gives Memo3.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!taken(name))
            return name;
    }
}

ReportObject *ReportDesigner::addObject(ReportObject::Type type, const QString &namePrefix, Mm width, Mm height)
{
    ReportBand *band = targetBand();
    if (!band) {
        Dialogs::warning(QStringLiteral("报表中没有区域，无法添加对象。"), Dialogs::defaultCaption(), this);
        return nullptr;
    }
    // The object is placed at the band's top-left corner with the given size.
    ReportObject &o = band->addObject(type, uniqueName(namePrefix), Mm(0), Mm(0), width, height);
    // Finds the band's position by comparing addresses, since select takes a band index rather
    // than a pointer.
    int index = 0;
    for (const ReportBand &b : m_design.bands()) {
        if (&b == band)
            break;
        ++index;
    }
    m_canvas->designChanged();
    // Selects the band's last object, which the selection signal then shows in the panel.
    m_canvas->select(index, int(band->objects.size()) - 1);
    setModified();
    return &o;
}

ReportObject *ReportDesigner::addText()
{
    return addObject(ReportObject::Text, QStringLiteral("Memo"), Mm(30), Mm(5));
}

ReportObject *ReportDesigner::addLine()
{
    // A line is 50 mm wide with no height.
    return addObject(ReportObject::Line, QStringLiteral("Line"), Mm(50), Mm(0));
}

ReportObject *ReportDesigner::addPicture(const QImage &picture)
{
    // The picture is set after the object exists; null means no band took it and the warning was
    // already shown.
    ReportObject *o = addObject(ReportObject::Picture, QStringLiteral("Picture"), Mm(30), Mm(30));
    if (o) {
        o->picture = picture;
        m_canvas->update();
    }
    return o;
}

void ReportDesigner::choosePicture()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                                      QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    // An empty name means the dialog was cancelled.
    if (file.isEmpty())
        return;
    QString why;
    // On failure the image is null and `why` holds the reason shown below.
    const QImage image = Pictures::read(file, &why);
    if (image.isNull()) {
        Dialogs::error(QStringLiteral("无法读取图片：%1\n%2").arg(file, why), Dialogs::defaultCaption(), this);
        return;
    }
    addPicture(image);
}

void ReportDesigner::deleteSelected()
{
    ReportBand *band = m_canvas->band();
    const int index = m_canvas->selectedObject();
    // Deleting needs both a selected band and a selected object index.
    if (!band || index < 0)
        return;
    band->objects.erase(band->objects.begin() + index);
    // Keeps the band selected but clears the object index, which would otherwise point at a
    // removed or different object.
    m_canvas->select(m_canvas->selectedBand(), -1);
    m_canvas->designChanged();
    setModified();
}

bool ReportDesigner::save()
{
    QString error;
    // Fails both when no save handler is set and when the handler reports failure; the handler's
    // message is shown when it gives one.
    if (!m_save || !m_save(m_design, &error)) {
        Dialogs::error(error.isEmpty() ? QStringLiteral("报表格式没有保存。") : error, Dialogs::defaultCaption(), this);
        return false;
    }
    m_modified = false;
    setWindowTitle(QStringLiteral("报表设计"));
    return true;
}

void ReportDesigner::preview()
{
    // Without a handler set, the engine prepares the pages from the copy that showPreview passes
    // in.
    const PrepareHandler prepare
        = m_prepare ? m_prepare : [](ReportDesign &copy) { return std::optional(ReportEngine(copy).prepare()); };
    showPreview(this, m_design, prepare);
}

void ReportDesigner::reject()
{
    // Escape and closing the window come here too; with unsaved changes, Cancel keeps the dialog
    // open, Yes saves first and stays open if the save fails, and No closes without saving.
    if (m_modified) {
        const Dialogs::Button answer = Dialogs::askYesNoCancel(QStringLiteral("报表格式已修改，是否保存？"),
                                                               Dialogs::defaultCaption(), this);
        if (answer == Dialogs::Cancel || (answer == Dialogs::Yes && !save()))
            return;
    }
    QDialog::reject();
}
