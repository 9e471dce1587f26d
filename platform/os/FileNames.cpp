/*
 * Rejects names that could leave their folder or name no file: blank, dot names, separators,
 * colons, control characters.
 */
#include "platform/os/FileNames.h"

bool FileNames::isPlain(const QString &name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}
