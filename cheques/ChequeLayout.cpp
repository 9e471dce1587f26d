#include "cheques/ChequeLayout.h"
#include "cheques/ChequeAmount.h"
#include "foundation/PrintSettings.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportEngine.h"
#include <cmath>

namespace ChequeLayout {

namespace {
// Type given in screen pixels, at 96 pixels to the inch; where the named
// font is missing, the report font carries the Chinese and the digits.
QFont pixelFont(const QString &family, int pixels)
{
    QFont f(family);
    f.setFamilies({family, QString::fromLatin1(DefaultReportFont)});
    f.setPointSizeF(pixels * 72.0 / 96.0);
    return f;
}
} // namespace

ReportPage pageFromSettings(const IniFile &settings, const QString &section)
{
    // The form is laid out upright: a turned page swaps the paper's sides.
    ReportPage page = PrintSettings::read(settings, section, PrintSettings::ForPrint).page();
    if (page.landscape)
        std::swap(page.paperWidth, page.paperHeight);
    page.landscape = false;
    return page;
}

ReportDesign design(const ReportPage &page)
{
    ReportDesign d;
    d.page = page;
    ReportBand &band = d.addBand(ReportBand::ReportTitle, QStringLiteral("ReportTitle1"), Mm(70.6));
    const QFont heiti = pixelFont(QStringLiteral("黑体"), 15);
    int n = 0;
    auto field = [&](const QString &name, double left, double top, double width, Qt::Alignment align,
                     const QFont *font = nullptr, double height = 5) -> ReportObject & {
        ReportObject &o = band.addText(QStringLiteral("QRDBText%1").arg(++n), Mm(left), Mm(top), Mm(width > 0 ? width : 40),
                                       Mm(height), QStringLiteral("[frxDBDetail.\"%1\"]").arg(name));
        o.font = font ? *font : heiti;
        o.alignment = align | Qt::AlignVCenter;
        o.autoWidth = width <= 0;
        return o;
    };
    // A date part wider than its box would be cut ("202" of the year): the box
    // grows about its centre to the widest text it can hold.
    auto fitCentred = [](ReportObject &o, const QString &widest) {
        const Mm needed = oneLineTextWidth(o.font, widest);
        if (needed <= o.width)
            return;
        o.left = o.left - Mm((needed.value - o.width.value) / 2);
        o.width = needed;
    };
    fitCentred(field(QStringLiteral("Year"), 79.6, 1.3, 17.7, Qt::AlignHCenter), QStringLiteral("贰零贰肆"));
    fitCentred(field(QStringLiteral("Month"), 100.8, 1.3, 13.2, Qt::AlignHCenter), QStringLiteral("零壹拾"));
    fitCentred(field(QStringLiteral("Day"), 116.2, 1.3, 14.8, Qt::AlignHCenter), QStringLiteral("贰拾捌"));
    // Each field keeps to its own box: a self-sizing one grows no further
    // than the next field beside it, and one that may take two lines has the
    // room down to the field below, its first line where the form has it.
    field(QStringLiteral("PayBank"), 159.0, 1.1, 0, Qt::AlignLeft, nullptr, 5.3).alignment = Qt::AlignLeft | Qt::AlignTop;
    field(QStringLiteral("Payee"), 66.1, 6.6, 0, Qt::AlignLeft, nullptr, 8.0).alignment = Qt::AlignLeft | Qt::AlignTop;
    field(QStringLiteral("FactAccountNO"), 158.0, 6.4, 0, Qt::AlignLeft);
    field(QStringLiteral("CNMoney"), 70.9, 14.6, 0, Qt::AlignLeft);
    const double cellLefts[] = {155.6, 159.5, 163.5, 167.5, 171.5, 175.4, 179.4, 183.4, 187.3, 191.3, 195.3};
    for (int i = 0; i < ChequeAmount::CellCount; ++i)
        field(QStringLiteral("iM%1").arg(ChequeAmount::CellCount - i), cellLefts[i], 16.4, 4.5, Qt::AlignHCenter);
    field(QStringLiteral("Purpose"), 62.4, 24.1, 0, Qt::AlignLeft);
    const QFont songti = pixelFont(QStringLiteral("宋体"), 12);
    ReportObject &note = field(QStringLiteral("SubjoinInfo"), 0.5, 13.2, 42.3, Qt::AlignLeft, &songti, 16.4);
    note.wordWrap = true;
    note.alignment = Qt::AlignLeft | Qt::AlignTop;
    fitCentred(field(QStringLiteral("iYear"), 11.9, 33.1, 9.8, Qt::AlignHCenter), QStringLiteral("2000"));
    fitCentred(field(QStringLiteral("iMonth"), 23.5, 33.1, 6.4, Qt::AlignHCenter), QStringLiteral("12"));
    fitCentred(field(QStringLiteral("iDay"), 32.8, 33.1, 6.4, Qt::AlignHCenter), QStringLiteral("28"));
    const QFont small = pixelFont(QStringLiteral("黑体"), 11);
    // The stub's payee takes the room between the date and the amount: two
    // lines of readable type.
    field(QStringLiteral("Payee"), 0.0, 38.1, 42.3, Qt::AlignRight, &small);
    field(QStringLiteral("Money"), 11.6, 43.1, 0, Qt::AlignLeft);
    field(QStringLiteral("Purpose"), 11.6, 48.2, 0, Qt::AlignLeft);
    return d;
}

} // namespace ChequeLayout
