#pragma once
#include "platform/report/ReportDesign.h"
#include <QByteArray>
#include <QString>

class WorkBudget;

// Report designs in our own XML: every field of the model, lengths in
// millimetres, pictures embedded as PNG. Reading what was written gives the
// same design back.
namespace ReportDesignXml {

QByteArray write(const ReportDesign &design);
// False with a message for anything that is not a design of ours, or that costs
// more than its budget (one of its own when none is given); `design` is left
// untouched then.
bool read(const QByteArray &data, ReportDesign &design, QString *error = nullptr, WorkBudget *budget = nullptr);

// The file is replaced only once the whole design was written.
bool saveFile(const ReportDesign &design, const QString &path, QString *error = nullptr);
bool loadFile(const QString &path, ReportDesign &design, QString *error = nullptr);

} // namespace ReportDesignXml
