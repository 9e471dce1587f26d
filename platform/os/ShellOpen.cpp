#include "platform/os/ShellOpen.h"
#include <QDesktopServices>
#include <QRegularExpression>

namespace {
ShellOpen::Handler g_handler;
}

QUrl ShellOpen::toUrl(const QString &target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    // A bare "www.x.com" is meant as a web address, as the Windows shell took it.
    if (target.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QUrl(QStringLiteral("http://") + target);
    if (scheme.match(target).hasMatch())
        return QUrl(target);
    return QUrl::fromLocalFile(target);
}

bool ShellOpen::open(const QString &target)
{
    const QUrl url = toUrl(target.trimmed());
    if (url.isEmpty() || !url.isValid())
        return false;
    if (g_handler)
        return g_handler(url);
    return QDesktopServices::openUrl(url);
}

void ShellOpen::setHandler(Handler handler)
{
    g_handler = std::move(handler);
}

ScriptedShellOpen::ScriptedShellOpen()
{
    ShellOpen::setHandler([this](const QUrl &u) {
        m_opened.append(u);
        return true;
    });
}

ScriptedShellOpen::~ScriptedShellOpen()
{
    ShellOpen::setHandler(nullptr);
}
