/*
 * Keeps waybill numbers for printing in two dialogs. TfrmAddExpressNO edits one named preset list,
 * shown one number per line. Numbers can be generated from a start number, step and count, or
 * added one at a time from a scanner on Enter, and the list is saved through WaybillTemplates on
 * 保存. TfrmInputExpressNO asks how a print gets its numbers: either a start/step/end sequence or
 * the preset list, which it can hand to TfrmAddExpressNO for editing. After OK, answer() packs the
 * choice, and asker() wraps the dialog as a callback for each print round that returns nullopt
 * when the user declines.
 */
#include "orders/ExpressNO.h"
#include "foundation/DataModule.h"
#include "orders/printing/WaybillTemplates.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiError.h"
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

// Both dialogs share this step box, which runs from -3 to 3 and starts at 1. Zero stays inside the
// range, so bbMakeExecute and bbOKExecute each refuse it themselves.
QSpinBox *stepBox()
{
    auto *box = new QSpinBox;
    box->setRange(-3, 3);
    box->setValue(1);
    return box;
}

// Enter in a line edit as the scanner sends it.
class EnterFilter : public QObject {
public:
    // The filter is parented to the dialog, so Qt deletes it with the dialog.
    EnterFilter(QObject *parent, std::function<void()> onEnter) : QObject(parent), m_onEnter(std::move(onEnter)) {}

protected:
    // Return and the keypad's Enter both count as Enter.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                // Returning true consumes the key, so it goes no further than this filter.
                return true;
            }
        }
        // Every other event gets the default handling.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

} // namespace

TfrmAddExpressNO::TfrmAddExpressNO(const QString &presetListName, QWidget *parent)
    : QDialog(parent), m_name(presetListName)
{
    setWindowTitle(QStringLiteral("预设快递单号"));
    auto *layout = new QVBoxLayout(this);
    RzPageControl1 = new QTabWidget;
    layout->addWidget(RzPageControl1);

    auto *make = new QWidget;
    auto *makeForm = new QFormLayout(make);
    // The generator starts with a sample start number and a count of 100.
    RzEdit1 = new QLineEdit(QStringLiteral("A000000001"));
    RzSpinEdit1 = stepBox();
    RzEdit2 = new QLineEdit(QStringLiteral("100"));
    // Only digits: a pasted text that is no count cannot get in.
    RzEdit2->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), RzEdit2));
    makeForm->addRow(QStringLiteral("起始单号："), RzEdit1);
    makeForm->addRow(QStringLiteral("增/减幅："), RzSpinEdit1);
    makeForm->addRow(QStringLiteral("生成个数："), RzEdit2);
    auto *makeButton = new QPushButton(QStringLiteral("自动生成单号"));
    makeForm->addRow(makeButton);
    Label5 = new QLabel;
    makeForm->addRow(Label5);
    RzPageControl1->addTab(make, QStringLiteral("自动生成"));

    auto *scan = new QWidget;
    auto *scanForm = new QFormLayout(scan);
    RzEdit3 = new QLineEdit;
    // The scanner tab adds whatever is in the field when Enter arrives.
    RzEdit3->installEventFilter(new EnterFilter(this, [this] { RzEdit3Enter(); }));
    scanForm->addRow(QStringLiteral("请扫描："), RzEdit3);
    Label6 = new QLabel;
    scanForm->addRow(Label6);
    RzPageControl1->addTab(scan, QStringLiteral("条码枪扫入"));

    layout->addWidget(new QLabel(QStringLiteral("  快递单号列表：")));
    RzMemo1 = new QPlainTextEdit;
    layout->addWidget(RzMemo1);
    auto *buttons = new QDialogButtonBox;
    QPushButton *clear = buttons->addButton(QStringLiteral("清空列表"), QDialogButtonBox::ResetRole);
    QPushButton *save = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    // Ctrl+Return saves from anywhere in the dialog.
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    layout->addWidget(buttons);

    // Each button handler is wrapped so that it runs inside UiError::guard.
    const auto guarded = [](auto f) { return [f] { UiError::guard(f); }; };
    connect(makeButton, &QPushButton::clicked, this, guarded([this] { bbMakeExecute(); }));
    connect(clear, &QPushButton::clicked, this, guarded([this] { bbClearExecute(); }));
    connect(save, &QPushButton::clicked, this, guarded([this] { bbSaveExecute(); }));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Every edit of the list, typed or generated, recounts it.
    connect(RzMemo1, &QPlainTextEdit::textChanged, this, [this] { listChanged(); });
    // Switching tabs puts the cursor in the field that tab needs: the start number on the first
    // tab, the scanner field on the second.
    connect(RzPageControl1, &QTabWidget::currentChanged, this,
            [this](int tab) { (tab == 0 ? static_cast<QWidget *>(RzEdit1) : RzEdit3)->setFocus(); });

    RzMemo1->setPlainText(WaybillTemplates::loadPresetList(m_name).join(QLatin1Char('\n')));
    listChanged();
    RzEdit1->setFocus();
}

// The count is the number of newline-separated pieces, and empty text gives 0. For example,
// "A1\nA2" gives 2 and "A1\n" also gives 2. Both tabs carry their own label, so both get the same
// text.
void TfrmAddExpressNO::listChanged()
{
    const QString text = RzMemo1->toPlainText();
    const int lines = text.isEmpty() ? 0 : int(text.split(QLatin1Char('\n')).size());
    Label5->setText(QStringLiteral("单号数：%1").arg(lines));
    Label6->setText(Label5->text());
}

void TfrmAddExpressNO::bbMakeExecute()
{
    const int step = RzSpinEdit1->value();
    if (step == 0) {
        Dialogs::warning(QStringLiteral("增幅不能为0！   "), QStringLiteral("提示"), this);
        RzSpinEdit1->setFocus();
        return;
    }
    bool ok = false;
    // The validator lets an empty field through. Empty text, or digits beyond int range, leave ok
    // false and get the warning.
    const int count = RzEdit2->text().trimmed().toInt(&ok);
    if (!ok || count < 1) {
        Dialogs::warning(QStringLiteral("生成个数必须是大于0的整数！"), QStringLiteral("提示"), this);
        RzEdit2->setFocus();
        return;
    }
    // A set mirrors the list so each candidate is checked against every number already there, old
    // or new, in constant time.
    QStringList existing = WaybillNumbers::splitList(RzMemo1->toPlainText());
    QSet<QString> known(existing.cbegin(), existing.cend());
    QString s = RzEdit1->text().trimmed();
    // A number already in the list is skipped but still uses up one of the count. If next steps A1
    // to A2 to A3, a list holding A2 with start A1 and count 3 becomes A2, A1, A3. The loop also
    // ends early once next returns an empty string.
    for (int i = 0; i < count && !s.isEmpty(); ++i) {
        if (!known.contains(s)) {
            existing << s;
            known.insert(s);
        }
        s = WaybillNumbers::next(s, step);
    }
    RzMemo1->setPlainText(existing.join(QLatin1Char('\n')));
}

void TfrmAddExpressNO::bbClearExecute()
{
    // Clearing emits textChanged, so both counts drop to 0.
    RzMemo1->clear();
}

// A blank scan does nothing. A duplicate is not added, but the field is still cleared so the next
// scan starts empty. The list is rebuilt through splitList, so hand edits in the box are
// normalised at the same time.
void TfrmAddExpressNO::RzEdit3Enter()
{
    const QString number = RzEdit3->text().trimmed();
    if (number.isEmpty())
        return;
    QStringList lines = WaybillNumbers::splitList(RzMemo1->toPlainText());
    if (!lines.contains(number))
        lines << number;
    RzMemo1->setPlainText(lines.join(QLatin1Char('\n')));
    RzEdit3->clear();
}

void TfrmAddExpressNO::bbSaveExecute()
{
    QString error;
    // On failure the error is shown and the dialog stays open with the list intact. Only a
    // successful save accepts, and SpeedButton1Click reloads only on Accepted.
    if (!WaybillTemplates::savePresetList(m_name, WaybillNumbers::splitList(RzMemo1->toPlainText()), &error)) {
        Dialogs::error(error, Dialogs::defaultCaption(), this);
        return;
    }
    accept();
}

TfrmInputExpressNO::TfrmInputExpressNO(const QString &moduleName, bool usedUp, QWidget *parent)
    : QDialog(parent), m_name(moduleName)
{
    // A used-up notice is stored here and only shown from showEvent, once the dialog is on screen.
    if (usedUp)
        m_notice = WaybillNumbers::noticeText({.usedUp = true});
    setWindowTitle(QStringLiteral("打印时记录快递单号"));
    auto *layout = new QVBoxLayout(this);
    RzPageControl1 = new QTabWidget;
    layout->addWidget(RzPageControl1);
    auto *sequence = new QWidget;
    auto *form = new QFormLayout(sequence);
    RzEdit1 = new QLineEdit;
    RzSpinEdit1 = stepBox();
    RzEdit2 = new QLineEdit;
    form->addRow(QStringLiteral("起始单号："), RzEdit1);
    form->addRow(QStringLiteral("增/减幅："), RzSpinEdit1);
    form->addRow(QStringLiteral("截止单号："), RzEdit2);
    RzPageControl1->addTab(sequence, QStringLiteral("单号联想"));
    auto *preset = new QWidget;
    auto *presetLayout = new QVBoxLayout(preset);
    presetLayout->addWidget(new QLabel(QStringLiteral("预设单号明细：")));
    RzMemo1 = new QPlainTextEdit;
    RzMemo1->setReadOnly(true);
    presetLayout->addWidget(RzMemo1);
    auto *setUp = new QPushButton(QStringLiteral("设置"));
    presetLayout->addWidget(setUp);
    RzPageControl1->addTab(preset, QStringLiteral("调用预设单号"));

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("记单号"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("暂不记"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { UiError::guard([this] { bbOKExecute(); }); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(setUp, &QPushButton::clicked, this, [this] { UiError::guard([this] { SpeedButton1Click(); }); });
    connect(RzPageControl1, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == 1)
            LoadPresetNumbers();
    });
    // The tab comes from PrintUseKind in the module's section and is clamped to 0..1, so any other
    // stored value still lands on a real tab.
    RzPageControl1->setCurrentIndex(
        qBound(0, IniFile(SettingFilePath()).readInteger(m_name, QStringLiteral("PrintUseKind"), 0), 1));
    if (RzPageControl1->currentIndex() == 1)
        LoadPresetNumbers();
}

// The base class runs first so the warning's parent is already visible. std::exchange empties
// m_notice, so the warning appears on the first show only.
void TfrmInputExpressNO::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_notice.isEmpty())
        Dialogs::warning(std::exchange(m_notice, QString()), QStringLiteral("提示"), this);
}

void TfrmInputExpressNO::LoadPresetNumbers()
{
    RzMemo1->setPlainText(WaybillTemplates::loadPresetList(m_name).join(QLatin1Char('\n')));
}

void TfrmInputExpressNO::SpeedButton1Click()
{
    // The list edited is the one named after this module. It is reloaded here only if the user
    // saved it.
    TfrmAddExpressNO dialog(m_name, this);
    if (dialog.exec() == QDialog::Accepted)
        LoadPresetNumbers();
}

void TfrmInputExpressNO::bbOKExecute()
{
    // refuse returns void, so each "return refuse(...)" both warns and stops. It moves focus to
    // the field at fault.
    const auto refuse = [this](const QString &text, QWidget *focus) {
        Dialogs::warning(text, QStringLiteral("提示"), this);
        focus->setFocus();
    };
    // On the sequence tab, the start must be non-empty, the step non-zero, and the end reachable
    // per WaybillNumbers::canReach. On the preset tab, only a non-empty list is required.
    if (RzPageControl1->currentIndex() == 0) {
        if (RzEdit1->text().trimmed().isEmpty())
            return refuse(QStringLiteral("快递单的起始单号不为能空！  "), RzEdit1);
        if (RzSpinEdit1->value() == 0)
            return refuse(QStringLiteral("增幅不能为0！   "), RzSpinEdit1);
        if (!WaybillNumbers::canReach(RzEdit1->text(), RzEdit2->text(), RzSpinEdit1->value()))
            return refuse(QStringLiteral("截止单号无法由起始单号按增幅到达，请修正！"), RzEdit2);
    } else if (RzMemo1->toPlainText().trimmed().isEmpty()) {
        return refuse(QStringLiteral("无预设快递单号，请先设定！  "), RzMemo1);
    }
    accept();
}

WaybillNumbers::RoundAnswer TfrmInputExpressNO::answer() const
{
    WaybillNumbers::RoundAnswer a;
    // mode is the tab index: 0 is the sequence and 1 is the preset list. Both parts are filled
    // whichever tab is chosen.
    a.mode = RzPageControl1->currentIndex();
    a.sequence = {RzEdit1->text().trimmed(), RzSpinEdit1->value(), RzEdit2->text().trimmed()};
    a.presetLines = WaybillNumbers::splitList(RzMemo1->toPlainText());
    return a;
}

WaybillNumbers::AskRound TfrmInputExpressNO::asker(const QString &moduleName, QWidget *parent)
{
    // The callback captures the module name and parent by value. Each round builds a fresh modal
    // dialog, replaces the notice with the round's own text, and pre-fills start and end from the
    // round.
    return [moduleName, parent](const WaybillNumbers::Round &round) -> std::optional<WaybillNumbers::RoundAnswer> {
        TfrmInputExpressNO dialog(moduleName, false, parent);
        dialog.setNotice(WaybillNumbers::noticeText(round));
        dialog.RzEdit1->setText(round.start);
        dialog.RzEdit2->setText(round.end);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.answer();
    };
}
