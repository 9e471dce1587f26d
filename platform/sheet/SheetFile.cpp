/*
 * Opens a spreadsheet file and tells its kind from its first eight bytes: a zip is an .xlsx, a
 * compound file is an .xls, and anything else is delimited text unless the suffix claims Excel.
 * For .xlsx and text, only the sheet names are found at construction; rows() reads a sheet on
 * first use and keeps it. release() drops a sheet and hands its laid-out cells back to the shared
 * WorkBudget. An .xls is read whole up front, and its per-sheet errors are kept and thrown only
 * when that sheet is asked for. Every failure, running out of memory included, becomes a
 * SheetError that names the file.
 */
#include "platform/sheet/SheetFile.h"
#include "platform/sheet/DelimitedText.h"
#include "platform/sheet/SheetError.h"
#include "platform/sheet/SheetRows.h"
#include "platform/sheet/WorkbookReader.h"
#include "platform/sheet/XlsStream.h"
#include "platform/text/WorkBudget.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

QString cannotRead(const QString &path, const QString &why)
{
    return QStringLiteral("无法读取文件 %1：%2").arg(QDir::toNativeSeparators(path), why);
}

QString outOfMemory(const QString &path)
{
    return cannotRead(path, QStringLiteral("内存不足，文件太大或已损坏"));
}

// Whatever a reader says of the file is said naming it.
[[noreturn]] void rethrowNaming(const QString &path, const SheetError &e)
{
    // A message already naming a file is passed on as it is, so the path is not named twice.
    if (e.message().startsWith(QStringLiteral("无法读取文件")))
        throw e;
    throw SheetError(cannotRead(path, e.message()));
}

} // namespace

SheetFile::SheetFile(const QString &path, const QStringList &expectedTitles)
    : m_path(path), m_expected(expectedTitles), m_budget(std::make_unique<WorkBudget>())
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw SheetError(cannotRead(path, f.exists() ? f.errorString() : QStringLiteral("文件不存在")));
    const QByteArray magic = f.read(8);
    f.close();
    try {
        if (magic.startsWith("PK")) {
            m_kind = Xlsx;
            try {
                for (const auto &[name, part] : WorkbookReader::sheetsOf(path, m_budget.get())) {
                    m_names << name;
                    m_parts << part;
                }
            } catch (const SheetError &e) {
                rethrowNaming(path, e);
            }
            // A workbook that lists no sheets is still given one, under the default name and part.
            if (m_names.isEmpty()) {
                m_names << QStringLiteral("Sheet1");
                m_parts << QStringLiteral("xl/worksheets/sheet1.xml");
            }
        } else if (magic.startsWith(QByteArray::fromHex("D0CF11E0"))) {
            m_kind = Xls;
            // One run of the reading program gives every sheet.
            XlsBook book;
            try {
                book = XlsStream::read(path, m_budget.get());
            } catch (const SheetError &e) {
                throw SheetError(cannotRead(path, e.message()));
            }
            m_names = book.names;
            m_xlsErrors = book.sheetErrors;
            m_laidOut = book.laidOut;
            for (auto &rows : book.sheets)
                m_sheets << std::make_shared<QList<QVariantList>>(std::move(rows));
        } else {
            const QString suffix = QFileInfo(path).suffix().toLower();
            // A file with an Excel suffix but neither signature is refused rather than read as
            // text.
            if (suffix.startsWith(QLatin1String("xl")))
                throw SheetError(cannotRead(path, QStringLiteral("不是Excel工作簿")));
            m_kind = Text;
            // A text file is one sheet named by its file name up to the last dot, e.g.
            // "orders.jan.csv" gives "orders.jan".
            m_names << QFileInfo(path).completeBaseName();
        }
    } catch (const std::bad_alloc &) {
        throw SheetError(outOfMemory(path));
    }
    // Other sheets are read on first use.
    while (m_sheets.size() < m_names.size())
        m_sheets << nullptr;
    // Keeps one laid-out count per sheet, padding or trimming what the .xls reader gave.
    m_laidOut.resize(m_names.size());
}

SheetFile::~SheetFile() = default;

const QList<QVariantList> &SheetFile::rows(int sheet)
{
    if (sheet < 0 || sheet >= m_sheets.size())
        throw SheetError(cannotRead(m_path, QStringLiteral("没有第%1个工作表").arg(sheet + 1)));
    // value() gives an empty string for a sheet with no recorded error.
    if (m_kind == Xls && !m_xlsErrors.value(sheet).isEmpty())
        throw SheetError(cannotRead(m_path, m_xlsErrors.at(sheet)));
    if (!m_sheets.at(sheet)) {
        auto rows = std::make_shared<QList<QVariantList>>();
        m_budget->restart();
        try {
            if (m_kind == Xlsx) {
                try {
                    WorkbookReader reader(m_path, m_parts.at(sheet), m_budget.get());
                    *rows = reader.rows();
                    // Recorded so release() can hand these cells back.
                    m_laidOut[sheet] = reader.laidOut();
                } catch (const SheetError &e) {
                    rethrowNaming(m_path, e);
                }
            } else {
                QFile f(m_path);
                // The file is opened again for each read; the expected titles help decide its
                // encoding.
                if (!f.open(QIODevice::ReadOnly))
                    throw SheetError(cannotRead(m_path, f.errorString()));
                try {
                    *rows = DelimitedText::read(f, m_expected);
                } catch (const SheetError &e) {
                    throw SheetError(cannotRead(m_path, e.message()));
                }
            }
        } catch (const std::bad_alloc &) {
            throw SheetError(outOfMemory(m_path));
        }
        // Cached only after a successful read, so a failed sheet is tried again on the next call.
        m_sheets[sheet] = rows;
    }
    // The reference stays good until release() drops this sheet.
    return *m_sheets.at(sheet);
}

void SheetFile::release(int sheet)
{
    // An .xls workbook comes whole from its reading program: it stays.
    if (m_kind == Xls || sheet < 0 || sheet >= m_sheets.size() || !m_sheets.at(sheet))
        return;
    m_sheets[sheet].reset();
    // The sheet's cells go back to the budget, and its count drops to 0.
    m_budget->release(WorkBudget::Cells, std::exchange(m_laidOut[sheet], 0));
}
