/*
 * Handles exceptions caught in UI handlers. report drops AbortOperation and passes any other
 * exception to the installed handler; when no handler is installed, it shows the message in an
 * error box. guard runs a call and sends whatever it throws to report.
 */
#include "platform/widgets/UiError.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/widgets/Dialogs.h"

namespace {
UiError::Handler g_handler;
}

void UiError::setHandler(Handler handler)
{
    g_handler = std::move(handler);
}

void UiError::report(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AbortOperation &) {
        return;
    } catch (...) {
        if (g_handler) {
            g_handler(std::current_exception());
            return;
        }
    }
    // This point is reached only when no handler is installed. The exception is thrown again so
    // that its type picks the message: DbError, std::exception, or neither.
    try {
        std::rethrow_exception(error);
    } catch (const DbError &e) {
        Dialogs::error(e.message());
    } catch (const std::exception &e) {
        Dialogs::error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Dialogs::error(QStringLiteral("Unknown error"));
    }
}

bool UiError::guard(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        report(std::current_exception());
        return false;
    }
}
