#include "tests/support/TestSupport.h"
#include <QProcessEnvironment>

QString TestSupport::sourceDir()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("QN_SOURCE_DIR"));
}
