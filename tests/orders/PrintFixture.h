/*
 * Builds a program folder for print tests, connects it, and resets the shared globals: waiting
 * state "2", default system parameters and sender 1. It also installs a Prompt hook. The hook
 * records each question and answers it from a queue. Tests then add order lines with addLine and
 * read values back with value and column. words turns a printed PDF into positioned words, which
 * text and find search. The destructor removes the hook and the data module, so the next fixture
 * starts from nothing.
 */
#pragma once
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "tests/support/ProgramFolder.h"
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

// A program folder for the print runs: order lines put in by a few values each,
// questions answered from a script, PDFs read back as words with positions.
class PrintFixture {
public:
    // The connect result is kept rather than asserted, so a test checks isValid() itself before
    // using DM.
    PrintFixture()
    {
        m_folder = std::make_unique<ProgramFolder>();
        m_ok = m_folder->connect();
        WaitShipStateNO = QStringLiteral("2");
        SysParams = TSysParams();
        DefaultSenderId = 1;
        // Each question is logged as "caption|text" in asked. It takes the next queued answer, or
        // the dialog's default button once answers runs out. The third handler catches clipboard
        // writes.
        Prompt::install({[this](const QString &text, const QString &caption, Prompt::Icon, int,
                                Prompt::Button def) {
                             asked << caption + QLatin1Char('|') + text;
                             return answers.isEmpty() ? def : answers.takeFirst();
                         },
                         {}, [this](const QString &text) { clipboard = text; }, {}});
    }
    // Prompt is reset before DM is deleted, so no handler still holds this fixture after it is
    // gone.
    ~PrintFixture()
    {
        Prompt::install({});
        delete DM;
        DM = nullptr;
    }
    bool isValid() const { return m_ok; }
    QString path() const { return m_folder->path(); }

    // One ticked line awaiting shipment; `values` override the defaults.
    qint64 addLine(const QVariantMap &values)
    {
        // Values override the defaults key by key. For example, {"Qty", 3} keeps the Price of 10
        // and the Money of 10.
        QVariantMap v{{"IsGet", 1},        {"OrderStateNO", 2}, {"TaobaoName", "buyer1"}, {"EmployeeName", "张三"},
                      {"Addr", "北京 朝阳 一路1号"}, {"Qty", 1}, {"Price", 10}, {"Money", 10},
                      {"ProductText", "衬衫"}};
        for (auto it = values.begin(); it != values.end(); ++it)
            v.insert(it.key(), it.value());
        QStringList columns, params;
        for (auto it = v.begin(); it != v.end(); ++it) {
            columns << QLatin1Char('[') + it.key() + QLatin1Char(']');
            params << QLatin1Char(':') + it.key();
        }
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO [Order] (%1) VALUES (%2)").arg(columns.join(','), params.join(',')), v);
        // Returns the highest OrderID, which is the line just inserted as long as nothing else
        // writes in between.
        return DM->ADOConnection1.scalar(QStringLiteral("SELECT MAX(OrderID) FROM [Order]")).toLongLong();
    }
    static QString ids(const QList<qint64> &list)
    {
        QStringList s;
        for (const qint64 id : list)
            s << QString::number(id);
        return s.join(',');
    }
    QVariant value(const QString &sql) { return DM->ADOConnection1.scalar(sql); }
    QStringList column(const QString &sql) { return DM->ADOConnection1.column(sql); }

    struct Word {
        QString text;
        double x, y;   // top left in mm
        int page;
    };
    // The words of a PDF with their positions (pdftotext -bbox).
    static QList<Word> words(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(30000))
            return {};
        const QString html = QString::fromUtf8(p.readAllStandardOutput());
        QList<Word> out;
        int page = 0;
        // The alternation also matches each "<page " tag. That match advances the page counter, so
        // pages are numbered from 1. The word pattern expects xMin, yMin, xMax and yMax in that
        // order.
        static const QRegularExpression tag(QString::fromLatin1(
            R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            if (m.captured(0).startsWith(QLatin1String("<page"))) {
                ++page;
                continue;
            }
            // pdftotext reports points, and 25.4/72 turns them into millimetres. For example, xMin
            // 72 becomes x 25.4.
            out << Word{m.captured(3), m.captured(1).toDouble() * 25.4 / 72, m.captured(2).toDouble() * 25.4 / 72, page};
        }
        return out;
    }
    // A page of 0 joins the words of every page with single spaces.
    static QString text(const QList<Word> &ws, int page = 0)
    {
        QStringList s;
        for (const Word &w : ws)
            if (page == 0 || w.page == page)
                s << w.text;
        return s.join(' ');
    }
    // Returns a pointer to the first exact match. It points into ws, so it is valid only while
    // that list is alive and unchanged.
    static const Word *find(const QList<Word> &ws, const QString &text)
    {
        for (const Word &w : ws)
            if (w.text == text)
                return &w;
        return nullptr;
    }

    QList<Prompt::Button> answers;
    QStringList asked;
    QString clipboard;

private:
    std::unique_ptr<ProgramFolder> m_folder;
    bool m_ok = false;
};
