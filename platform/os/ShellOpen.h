#pragma once
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>

// Opens web addresses, mail links and documents with the desktop's default
// program. Tests install a handler so nothing is really opened.
namespace ShellOpen {

// `target` is an address with a scheme (http:, https:, mailto:, ...) or a local
// path. False when it cannot be opened, also when no program takes a document's type.
bool open(const QString &target);
QUrl toUrl(const QString &target);

using Handler = std::function<bool(const QUrl &)>;
void setHandler(Handler handler);   // an empty handler restores the desktop's
}

// Records every open of a test scope instead of opening it.
class ScriptedShellOpen {
public:
    ScriptedShellOpen();
    ~ScriptedShellOpen();
    const QList<QUrl> &opened() const { return m_opened; }

private:
    QList<QUrl> m_opened;
};
