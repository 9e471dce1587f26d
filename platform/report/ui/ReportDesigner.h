#pragma once
#include "platform/report/ReportEngine.h"
#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class ReportDesignerCanvas;
class ReportPageEditor;

// The modal report designer. It edits its own copy of a design: objects are
// selected, moved and resized on the page; text, font, frame and alignment,
// band heights and the page are set in the panel beside it. Saving hands the
// design as edited to `save`; the caller's design is changed only through
// design() after the window closes.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    // Stores the design; false with a reason when it was not stored.
    using SaveHandler = std::function<bool(const ReportDesign &design, QString *error)>;
    // Lays out a copy of the design for the preview (data sets, functions and
    // the preview event are the caller's); nullopt abandons the preview.
    using PrepareHandler = std::function<std::optional<PreparedReport>(ReportDesign &copy)>;

    explicit ReportDesigner(const ReportDesign &design, QWidget *parent = nullptr);

    void setSaveHandler(SaveHandler handler) { m_save = std::move(handler); }
    void setPrepareHandler(PrepareHandler handler) { m_prepare = std::move(handler); }

    const ReportDesign &design() const { return m_design; }
    bool isModified() const { return m_modified; }
    ReportDesignerCanvas *canvas() const { return m_canvas; }

    // The commands of the tool bar.
    bool save();
    void preview();
    ReportObject *addText();
    ReportObject *addLine();
    ReportObject *addPicture(const QImage &picture);
    void deleteSelected();

    // Closing asks whether to save an edited design.
    void reject() override;

    // Tool bar actions by their object names ("save", "addText", ...).
    QAction *action(const QString &name) const;

private:
    QWidget *buildPanel();
    QWidget *buildObjectPage();
    QWidget *buildBandPage();
    QWidget *buildPagePage();
    void showSelection();
    void objectEdited(const std::function<void(ReportObject &)> &edit);
    void bandEdited();
    void pageEdited();
    void setModified();
    ReportObject *addObject(ReportObject::Type type, const QString &namePrefix, Mm width, Mm height);
    ReportBand *targetBand();
    QString uniqueName(const QString &prefix) const;
    void choosePicture();

    ReportDesign m_design;
    SaveHandler m_save;
    PrepareHandler m_prepare;
    bool m_modified = false;
    bool m_loading = false;

    ReportDesignerCanvas *m_canvas = nullptr;
    QStackedWidget *m_panel = nullptr;
    // Object page
    QLineEdit *m_name = nullptr;
    QDoubleSpinBox *m_left = nullptr, *m_top = nullptr, *m_width = nullptr, *m_height = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QFontComboBox *m_fontFamily = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr, *m_italic = nullptr, *m_underline = nullptr, *m_wordWrap = nullptr;
    QComboBox *m_hAlign = nullptr, *m_vAlign = nullptr;
    QCheckBox *m_frameLeft = nullptr, *m_frameTop = nullptr, *m_frameRight = nullptr, *m_frameBottom = nullptr;
    QDoubleSpinBox *m_lineWidth = nullptr;
    // Band page
    QDoubleSpinBox *m_bandHeight = nullptr;
    ReportPageEditor *m_pageEditor = nullptr;
};
