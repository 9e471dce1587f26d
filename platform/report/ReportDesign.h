#pragma once
#include "platform/report/Units.h"
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QVector>
#include <deque>

// The font family every report object starts with: it carries the Chinese texts.
inline constexpr const char *DefaultReportFont = "WenQuanYi Micro Hei";

// How a text object shows the value of its expressions.
struct DisplayFormat {
    enum Kind { Text, Number, DateTime, Boolean };
    Kind kind = Text;
    // Number: "%2.2f"-style; DateTime: a date pattern "yyyy-m-d hh:mm:ss";
    // Boolean: the false text and the true text separated by a comma.
    QString format;
};

struct ReportObject {
    enum Type { Text, Line, Picture };
    enum FrameSide { NoFrame = 0, LeftSide = 1, TopSide = 2, RightSide = 4, BottomSide = 8, AllSides = 15 };

    Type type = Text;
    QString name;
    // Relative to the band; a line runs from (left, top) by (width, height).
    Mm left, top, width, height;
    QString text;   // may hold [...] expressions
    DisplayFormat format;
    QFont font = QFont(DefaultReportFont, 9);
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    int frame = NoFrame;   // FrameSide flags
    Mm lineWidth = Mm(0.2);

    // Pictures, kept in the design itself, drawn scaled into the box; a null
    // image leaves the box empty.
    QImage picture;
    bool autoWidth = false;   // Text: at least as wide as its text on one line
    QColor textColor = Qt::black;
};

struct ReportBand {
    // In the order a page is laid out.
    enum Kind { ReportTitle, PageHeader, ColumnHeader, MasterData, ColumnFooter, ReportSummary, PageFooter,
                DetailData };   // detail: its rows printed under each master row

    Kind kind = MasterData;
    QString name;
    Mm height;
    QString dataSource;   // master data: the user name of the data set it iterates
    std::deque<ReportObject> objects;   // stable addresses for objects handed out

    // --- Output additions: stretching ---
    // The band grows to fit its word-wrapped texts; its framed texts grow with
    // it, so that the cells of a row keep one height.
    bool stretch = false;

    ReportObject &addText(const QString &name, Mm left, Mm top, Mm width, Mm height, const QString &text);
    ReportObject &addLine(const QString &name, Mm left, Mm top, Mm width, Mm height);
    ReportObject &addObject(ReportObject::Type type, const QString &name, Mm left, Mm top, Mm width, Mm height);
};

struct ReportPage {
    // The largest paper, and margin, the designer offers: two metres.
    static constexpr double MaxMm = 2000;

    QString name = QStringLiteral("Page1");
    Mm paperWidth = Mm(210), paperHeight = Mm(297);   // as given, portrait
    bool landscape = false;
    Mm leftMargin = Mm(10), topMargin = Mm(10), rightMargin = Mm(10), bottomMargin = Mm(10);

    Mm width() const { return landscape ? paperHeight : paperWidth; }
    Mm height() const { return landscape ? paperWidth : paperHeight; }
};

class ReportDesign {
public:
    ReportPage page;

    ReportBand &addBand(ReportBand::Kind kind, const QString &name, Mm height);
    ReportBand *band(const QString &name);
    ReportBand *firstBand(ReportBand::Kind kind);
    const ReportBand *firstBand(ReportBand::Kind kind) const;
    ReportObject *object(const QString &name);   // in any band; nullptr when none
    const ReportObject *object(const QString &name) const;
    const std::deque<ReportBand> &bands() const { return m_bands; }
    std::deque<ReportBand> &bands() { return m_bands; }

private:
    std::deque<ReportBand> m_bands;
};
