// Loaded into the real program by tests that run it (QT_QPA_GENERIC_PLUGINS=
// quillondriver): once the main window is up and the order window open, it
// clicks the web-shop tab as a user would and reports on stdout what happened.
#include <QApplication>
#include <QGenericPlugin>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>
#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fprintf(stdout, "driver: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("TfrmMain") && w->findChild<QMdiArea *>())
            return w;
    return nullptr;
}

QWidget *orderWindow(QWidget *main)
{
    for (QMdiSubWindow *sub : main->findChild<QMdiArea *>()->subWindowList())
        if (sub->widget() && sub->widget()->windowTitle() == QStringLiteral("网店订单") && sub->isVisible())
            return sub->widget();
    return nullptr;
}

} // namespace

class ProgramDriver : public QObject {
    Q_OBJECT
public:
    ProgramDriver()
    {
        m_timer.setInterval(100);
        connect(&m_timer, &QTimer::timeout, this, &ProgramDriver::step);
        m_timer.start();
    }

private:
    void step()
    {
        QWidget *main = mainWindow();
        QWidget *orders = main ? orderWindow(main) : nullptr;
        if (!orders)
            return;
        for (QTabWidget *tabs : orders->findChildren<QTabWidget *>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->tabText(i) != QStringLiteral("网店接口"))
                    continue;
                m_timer.stop();
                if (auto *view = tabs->widget(i)->findChild<QWebEngineView *>())
                    connect(view, &QWebEngineView::loadFinished, this, [view](bool ok) {
                        say(QStringLiteral("page loaded %1 %2").arg(ok ? QStringLiteral("ok") : QStringLiteral("failed"),
                                                                    view->url().toString()));
                    });
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
                say(tabs->currentIndex() == i ? QStringLiteral("web-shop tab shown") : QStringLiteral("web-shop tab not shown"));
                return;
            }
        }
    }

    QTimer m_timer;
};

class ProgramDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    // QGenericPluginFactoryInterface_iid written out: the build runs moc without
    // the include path, so moc never sees that macro's definition.
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QGenericPluginFactoryInterface" FILE "driver.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        return key.compare(QStringLiteral("quillondriver"), Qt::CaseInsensitive) == 0 ? new ProgramDriver : nullptr;
    }
};

#include "ProgramDriver.moc"
