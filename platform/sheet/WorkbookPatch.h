#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>

class WorkBudget;

// Fills cells of the first sheet of an .xlsx/.xltx workbook and saves it as a
// new .xlsx, keeping everything else of it: styles, widths, merged cells,
// pictures, other sheets. A filled cell keeps the style it had. Texts are
// written as texts, never as formulas. All the work the template causes counts
// against one budget; past it the template is refused (SheetError).
class WorkbookPatch {
public:
    // Throws SheetError when the file is missing or is no workbook.
    explicit WorkbookPatch(const QString &path);
    ~WorkbookPatch();

    // Width of a column of the first sheet in characters (the sheet's default when unset).
    double columnWidth(int col) const;

    // Row and column from 0. A QString is a text, numbers are numbers,
    // QDateTime a date; an invalid value empties the cell.
    void set(int row, int col, const QVariant &value);
    // A picture (file contents, PNG/JPEG/GIF/BMP) of the given size in pixels
    // with its top left corner in the cell.
    void insertPicture(int row, int col, const QByteArray &image, int widthPx, int heightPx);

    // Throws SheetError when the file cannot be written.
    void save(const QString &path);

    // What filling it has cost so far.
    const WorkBudget &budget() const { return *m_budget; }

private:
    // A part by name, added empty when absent. The reference stays valid while
    // other parts are added.
    QByteArray &part(const QString &name);
    bool hasPart(const QString &name) const;
    QString sheetRelsName() const;
    int dateStyle();
    QByteArray cellXml(int row, int col, const QVariant &value, const QString &style);
    // Puts the filled cells into the first sheet's rows.
    void fillSheetData();
    void addPictureParts();

    struct Picture {
        int row, col, width, height;
        QString media;
    };

    std::unique_ptr<WorkBudget> m_budget;
    std::map<QString, QByteArray> m_parts;
    QStringList m_partOrder;             // as the archive held them; new parts at the end
    QString m_sheet;                     // part name of the first sheet
    QMap<int, QMap<int, QVariant>> m_values;
    QList<Picture> m_pictures;
    QMap<QString, QString> m_mediaTypes; // extension -> content type
    int m_dateStyle = -1;
    int m_mediaCount = 0;
};
