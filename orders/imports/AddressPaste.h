#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class MemTable;

// Consignee addresses pasted from the platform's pages or from eBay, parsed
// into rows of an in-memory table that the user checks before saving them as
// ticked order lines of a new batch.
namespace AddressPaste {

// Pattern language, compared byte by byte (GBK): "#" a digit, "%" any byte,
// "^" a blank, anything else itself; a match needs at least one digit.
bool matchBytes(const QByteArray &segment, const QByteArray &pattern);
// The pattern against the last bytes of the trimmed line.
bool MatchLinePattern(const QString &line, const QString &pattern);
// Cuts a post code matching the pattern off the start or end of the line; the
// line comes back trimmed, without one trailing ",".
void MatchPostcodeLine(QString &line, const QString &pattern, QString &postCode, bool atStart);
QString BuildFallbackPattern(const QString &line, bool fromStart);

// Fields of the two result tables, as the dialogs show them.
void defineTaobaoFields(MemTable &rows);
void defineEbayFields(MemTable &rows);

// What a parse leaves: the lines or blocks it did not take.
struct Leftover {
    QString text;            // for the paste tab
    int skipped = 0;         // eBay blocks too short for phone, country and city
    QStringList leftLines;   // platform lines not in the five-part form
};

// A line of the five-part form: name，mobile，telephone，address，post code,
// exactly five parts between full-width commas (any may be empty but the
// last), the last six digits. Other lines would land with parts shifted.
bool isFivePartLine(const QString &line);
// One row per line of the five-part form.
Leftover parseTaobao(const QString &text, MemTable &rows);
// One row per block of lines separated by blank lines.
Leftover parseEbay(const QString &text, MemTable &rows);

// Appends the rows as ticked lines of `batch` in one transaction; the number
// of lines. Throws DbError (nothing written).
int saveTaobao(MemTable &rows, const QString &batch, const std::function<void(int, int)> &progress = {});
int saveEbay(MemTable &rows, const QString &batch, const std::function<void(int, int)> &progress = {});

} // namespace AddressPaste
