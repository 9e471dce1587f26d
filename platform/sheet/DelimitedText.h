#pragma once
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Order files: delimited text (.csv, .txt) as the shop platforms and spreadsheet
// programs write them. Comma-separated rows (a tab when the first line holds tabs
// and no comma), with quoted fields that may hold separators, doubled quotes and
// line breaks; every cell a text, an empty one an invalid QVariant; each row as
// long as its last used cell.
//
// A file is read a block at a time and held no larger than a sheet may be: no
// more rows, columns or cells than a workbook lays out (SheetRows), nor more than
// MaxHeldBytes of rows, whatever the file's size. Past a limit, and where a quote
// does not pair up or the last record is cut short, SheetError names the line and
// nothing is read. A cell with text after its closing quote on the same line
// ("赵六"先生) is an UnreadableCell, named by whoever takes it.
namespace DelimitedText {

inline constexpr qint64 MaxHeldBytes = qint64(256) << 20;

// The rows of a file. A byte-order mark decides the encoding (UTF-8, UTF-16,
// GB18030 read as GBK; a UTF-32 file is refused, naming its encoding);
// without one `expectedTitles` decides: GBK, unless those titles only appear
// when it is read as UTF-8 (and it is valid UTF-8 throughout).
QList<QVariantList> read(QIODevice &file, const QStringList &expectedTitles);

// The same for text and bytes held whole (decode throws as read does).
QList<QVariantList> parse(QStringView text);
QString decode(const QByteArray &bytes, const QStringList &expectedTitles);

} // namespace DelimitedText
