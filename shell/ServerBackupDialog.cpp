/*
 * Builds the shared layout of the server backup and restore dialogs and runs their server work
 * behind a visible status line. The constructor lays out the explanation, a path row with browse
 * button, a hidden status label and the ok and exit buttons; only the exit button is connected
 * here.
 */
#include "shell/ServerBackupDialog.h"
#include "foundation/DataModule.h"
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

ServerBackupDialog::ServerBackupDialog(QWidget *owner, const QString &caption, const QString &explanation,
                                       const QString &pathLabel, const QString &okText)
    : QDialog(owner), ADOQuery1(DM ? &DM->ADOConnection1 : nullptr)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *grid = new QGridLayout(this);
    auto *text = new QLabel(explanation, this);
    text->setWordWrap(true);
    text->setMinimumWidth(380);
    grid->addWidget(text, 0, 0, 1, 3);
    grid->addWidget(new QLabel(pathLabel, this), 1, 0);
    edtPath = new QLineEdit(this);
    grid->addWidget(edtPath, 1, 1);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("..."));
    grid->addWidget(SpeedButton1, 1, 2);
    ShowPanel = new QLabel(this);
    ShowPanel->setStyleSheet(QStringLiteral("color: blue;"));
    ShowPanel->hide();
    grid->addWidget(ShowPanel, 2, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    bbtnOk = new QPushButton(okText, this);
    bbtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    buttons->addWidget(bbtnOk);
    buttons->addWidget(bbtnExit);
    grid->addLayout(buttons, 3, 0, 1, 3);
    connect(bbtnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The fixed-size constraint makes the dialog take its layout's size and keeps it from being
    // resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

bool ServerBackupDialog::runShowing(const QString &status, const std::function<bool()> &work)
{
    ShowPanel->setText(status);
    ShowPanel->show();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Events are processed once so the status line paints before the work blocks the thread.
    QCoreApplication::processEvents();
    bool ok = false;
    try {
        ok = work();
    } catch (...) {
        ShowPanel->hide();
        QApplication::restoreOverrideCursor();
        throw;
    }
    ShowPanel->hide();
    QApplication::restoreOverrideCursor();
    return ok;
}
