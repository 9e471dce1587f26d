#pragma once
#include <QString>
#include <stdexcept>

// A workbook that cannot be written or read (folder missing, file locked, disk
// full, not a workbook). The message is meant for the user.
class SheetError : public std::runtime_error {
public:
    explicit SheetError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};
