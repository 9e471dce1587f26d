#pragma once
#include <exception>
#include "platform/widgets/Dialogs.h"
#include <QApplication>
#include <QString>

// What the user is told about an error nobody handled where it arose: the
// English texts of the data layer, the editors, the printers and the database
// servers become Chinese sentences for shop staff; a few expected errors are
// not shown at all; anything else is shown as it stands.
struct TranslatedError {
    QString message;
    QString caption;
    Dialogs::Icon icon = Dialogs::Information;
    bool show = true;
};

// fromDatabase: the message is the data layer's; one that no case knows is
// then told in Chinese with the driver's text as detail, never bare English.
TranslatedError TranslateException(const QString &message, bool fromDatabase = false);

// A database engine's own words for a failed statement as a Chinese sentence
// for shop staff, never the English itself.
QString DatabaseTextInWords(const QString &engineText);

// Translates and shows (at most one box). Never throws.
void AppException(const QString &message, QWidget *parent = nullptr);
// The same for a caught exception; AbortOperation stays silent.
void AppException(std::exception_ptr error, QWidget *parent = nullptr);

// The application object of the main program: errors thrown out of any event
// handler end up here and reach the user through AppException instead of
// ending the program. AbortOperation stops an operation without a word.
class QuillonApplication : public QApplication {
    Q_OBJECT
public:
    QuillonApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
