#include "platform/os/ShellOpen.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <optional>

namespace {
ShellOpen::Handler g_handler;

// The desktop's program for a document of this file's type: empty when there
// is none, nullopt when the desktop cannot be asked.
std::optional<QString> programFor(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    const QString type = QMimeDatabase().mimeTypeForFile(path).name();
    if (tool.isEmpty() || type.isEmpty())
        return std::nullopt;
    QProcess query;
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForFinished(10000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}
} // namespace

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
    // The desktop's opener starts whether or not a program takes the type, and
    // then fails unseen: a document nothing opens is reported here instead.
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) {
        if (const std::optional<QString> program = programFor(url.toLocalFile()); program && program->isEmpty())
            return false;
    }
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
