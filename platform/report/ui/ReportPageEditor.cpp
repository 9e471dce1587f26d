/*
 * A form of spin boxes and a check box for a report page's paper size, orientation and margins in
 * millimetres, used both as an embedded panel and, through edit(), inside a modal dialog.
 * setPage() fills the fields with m_loading set so that their change signals do not raise
 * edited(), while any change made by the user emits edited(). page() builds its result on a copy
 * of the last page given to setPage(), so the page's fields that the form does not show, such as
 * its name, pass through unchanged.
 */
#include "platform/report/ui/ReportPageEditor.h"
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QVBoxLayout>

QDoubleSpinBox *ReportPageEditor::mmBox(QWidget *parent, double minimum)
{
    auto *box = new QDoubleSpinBox(parent);
    // The range runs from the given minimum up to ReportPage::MaxMm, with two decimals, so values
    // go down to hundredths of a millimetre.
    box->setRange(minimum, ReportPage::MaxMm);
    box->setDecimals(2);
    box->setSuffix(QStringLiteral(" mm"));
    return box;
}

ReportPageEditor::ReportPageEditor(QWidget *parent) : QWidget(parent)
{
    auto *form = new QFormLayout(this);
    // Paper sides are at least 10 mm; margins may go down to 0.
    m_paperWidth = mmBox(this, 10);
    m_paperHeight = mmBox(this, 10);
    m_landscape = new QCheckBox(QStringLiteral("横向"), this);
    m_marginLeft = mmBox(this);
    m_marginTop = mmBox(this);
    m_marginRight = mmBox(this);
    m_marginBottom = mmBox(this);
    // Found by these names (tests).
    const std::pair<QWidget *, const char *> names[] = {
        {m_paperWidth, "paperWidth"}, {m_paperHeight, "paperHeight"}, {m_landscape, "landscape"},
        {m_marginLeft, "marginLeft"}, {m_marginTop, "marginTop"},     {m_marginRight, "marginRight"},
        {m_marginBottom, "marginBottom"}};
    for (const auto &[w, name] : names)
        w->setObjectName(QString::fromLatin1(name));
    form->addRow(QStringLiteral("纸张宽度"), m_paperWidth);
    form->addRow(QStringLiteral("纸张高度"), m_paperHeight);
    form->addRow(QString(), m_landscape);
    form->addRow(QStringLiteral("左边距"), m_marginLeft);
    form->addRow(QStringLiteral("上边距"), m_marginTop);
    form->addRow(QStringLiteral("右边距"), m_marginRight);
    form->addRow(QStringLiteral("下边距"), m_marginBottom);
    // One handler serves every field, so any edit gives exactly one edited() signal per changed
    // value, and none while setPage() is filling the form.
    const auto changed = [this] {
        if (!m_loading)
            emit edited();
    };
    for (QDoubleSpinBox *b : {m_paperWidth, m_paperHeight, m_marginLeft, m_marginTop, m_marginRight, m_marginBottom})
        connect(b, &QDoubleSpinBox::valueChanged, this, changed);
    connect(m_landscape, &QCheckBox::toggled, this, changed);
    // Starts from a default page so page() has a base to copy even before setPage() is called.
    setPage(ReportPage());
}

void ReportPageEditor::setPage(const ReportPage &page)
{
    // The flag is held across all the setters, since each setValue or setChecked that changes a
    // value fires its signal.
    m_loading = true;
    m_page = page;
    m_paperWidth->setValue(page.paperWidth.value);
    m_paperHeight->setValue(page.paperHeight.value);
    m_landscape->setChecked(page.landscape);
    m_marginLeft->setValue(page.leftMargin.value);
    m_marginTop->setValue(page.topMargin.value);
    m_marginRight->setValue(page.rightMargin.value);
    m_marginBottom->setValue(page.bottomMargin.value);
    m_loading = false;
}

ReportPage ReportPageEditor::page() const
{
    // Copying m_page keeps every field of the page that the form does not edit.
    ReportPage p = m_page;
    p.paperWidth = Mm(m_paperWidth->value());
    p.paperHeight = Mm(m_paperHeight->value());
    p.landscape = m_landscape->isChecked();
    p.leftMargin = Mm(m_marginLeft->value());
    p.topMargin = Mm(m_marginTop->value());
    p.rightMargin = Mm(m_marginRight->value());
    p.bottomMargin = Mm(m_marginBottom->value());
    return p;
}

bool ReportPageEditor::edit(ReportPage &page, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("PageSetup"));
    dialog.setWindowTitle(QStringLiteral("页面设置"));
    auto *layout = new QVBoxLayout(&dialog);
    // The editor belongs to the dialog on the stack and goes away with it when edit() returns.
    auto *editor = new ReportPageEditor(&dialog);
    editor->setPage(page);
    layout->addWidget(editor);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // On cancel the caller's page is not touched; it is written only when the dialog is accepted.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    page = editor->page();
    return true;
}
