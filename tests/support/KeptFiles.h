#pragma once
#include "tests/support/TestFiles.h"
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

// What no update may delete or change, laid in a program folder: the program's
// own files, the shop's settings, templates and pictures, and a file outside
// the folder. Links inside the folder reach them by other names: "outlink" leads
// to a folder outside, "piclink" to GoodsPic/, "self" to the folder itself.
class KeptFiles {
public:
    explicit KeptFiles(const QString &app) : m_app(app)
    {
        for (const char *name : {"Quillon", "Brislow", "UnZLib.DLL", "ZLib.DLL", "XlsRead", "DbCheck"})
            if (!QFile::exists(app + QLatin1String(name)))
                TestFiles::write(app + QLatin1String(name), QByteArray("the program's own ") + name);
        for (const char *name : {"Setting.INI", "SYS.INI"})
            if (!QFile::exists(app + QLatin1String(name)))
                TestFiles::write(app + QLatin1String(name), "[USER SETTING]\r\n");
        TestFiles::write(app + QStringLiteral("PrintSet/Express/顺丰速运.fr3"), "<design/>");
        TestFiles::write(app + QStringLiteral("GoodsPic/SKU002.jpg"), "a product picture");
        TestFiles::write(app + QStringLiteral("UserConfig/system.qzv"), "layout");
        TestFiles::write(outsideFile(), "outside the program folder");
        QFile::link(m_outside.path(), app + QStringLiteral("outlink"));
        QFile::link(app + QStringLiteral("GoodsPic"), app + QStringLiteral("piclink"));
        QFile::link(QStringLiteral("."), app + QStringLiteral("self"));
        m_before = bytes();
    }

    QString outsideFile() const { return m_outside.filePath(QStringLiteral("victim7.txt")); }

    // The kept files whose bytes differ from when they were laid, or are gone.
    QStringList changed() const
    {
        QStringList out;
        const auto now = bytes();
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it)
            if (now.value(it.key(), QByteArray("<gone>")) != it.value())
                out << it.key();
        return out;
    }

private:
    QMap<QString, QByteArray> bytes() const
    {
        QMap<QString, QByteArray> out;
        for (const char *name : {"Quillon", "Brislow", "UnZLib.DLL", "ZLib.DLL", "XlsRead", "DbCheck", "Setting.INI", "SYS.INI",
                                 "DataBase/Quillon.db", "PrintSet/Express/顺丰速运.fr3", "GoodsPic/SKU002.jpg",
                                 "UserConfig/system.qzv"}) {
            const QString path = m_app + QString::fromUtf8(name);
            if (QFile::exists(path))
                out.insert(QString::fromUtf8(name), TestFiles::read(path));
        }
        out.insert(outsideFile(), TestFiles::read(outsideFile()));
        return out;
    }

    QString m_app;
    QTemporaryDir m_outside;
    QMap<QString, QByteArray> m_before;
};
