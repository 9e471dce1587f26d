#pragma once
#include <QString>

// Asks a SQL Server whether it answers at all, within a time limit: a TDS
// pre-login packet, and any reply counts. A server that accepts connections but
// never answers would otherwise hold the driver's login for ever.
namespace ServerProbe {

// False with `error` set when nothing answered in `timeoutMs`.
bool answers(const QString &host, int port, int timeoutMs, QString *error);

} // namespace ServerProbe
