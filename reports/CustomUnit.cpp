/*
 * Keeps a report's condition controls on a design surface in step with its ReportConfig rows.
 * BuildControls creates one widget per stored row; AddControl creates one below the last of its
 * kind and inserts its row; DeleteControl removes the drag tool's current control with its row;
 * SavePositions writes every live control's geometry back. Every control passes through
 * createControl, which names it, tags its kind, clamps its geometry, filters its clicks and
 * appends it to FControls. Selecting and deleting need SetDragging(true), which hands the existing
 * controls to a new drag tool.
 */
#include "reports/CustomUnit.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "platform/widgets/Dialogs.h"
#include "reports/ReportRunner.h"
#include "reports/ReportSql.h"
#include "reports/uDrag.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSqlRecord>
#include <QStyle>
#include <algorithm>

namespace {
// Name of the dynamic property that holds a control's kind.
const char *const kTag = "Tag";
}

void TComboTwoColumns::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Layout of one item: first-column text in a 29-pixel box 1 pixel in, a divider at 30 pixels,
    // the second column from 32 pixels to the right edge.
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    // Saving and restoring keeps the pen and fill settings from carrying over to the next item.
    painter->save();
    painter->fillRect(r, selected ? QColor(0x00, 0x01, 0x80) : QColor(0xF4, 0xF4, 0xF0));
    painter->setPen(selected ? Qt::white : Qt::black);
    painter->drawText(QRect(r.left() + 1, r.top(), 29, r.height()), Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->drawText(QRect(r.left() + 32, r.top(), r.width() - 32, r.height()), Qt::AlignVCenter,
                      index.data(Qt::UserRole).toString());
    painter->setPen(QColor(0x80, 0x01, 0x80));
    painter->drawLine(r.left() + 30, r.top(), r.left() + 30, r.bottom());
    painter->restore();
}

TCustomClass::TCustomClass(Connection &rows, ReportRunner &items, QObject *parent)
    : QObject(parent), m_rows(rows), m_items(items)
{
}

TCustomClass::~TCustomClass() = default;

QString TCustomClass::firstName(int kind)
{
    static const char *const names[] = {"Label001", "Edit001", "DtPicker001", "Combo001"};
    // Kinds outside 0..3 are clamped: -1 gives Label001 and 7 gives Combo001.
    return QString::fromLatin1(names[std::clamp(kind, 0, 3)]);
}

QString TCustomClass::nextName(const QString &lastName, int number)
{
    // Replaces the last three characters with number + 1 padded to three digits: Edit003 with 5
    // gives Edit006, and Edit999 with 999 gives a four-digit suffix, Edit1000.
    return lastName.left(lastName.size() - 3) + QStringLiteral("%1").arg(number + 1, 3, 10, QLatin1Char('0'));
}

void TCustomClass::fillCombo(QComboBox *combo, const QString &sql)
{
    // Each result row becomes one item: its first value as the text, its second value, when
    // present, as the item's user data.
    const QList<QStringList> rows = m_items.rows(sql, 2);
    bool twoColumns = false;
    for (const QStringList &row : rows) {
        combo->addItem(row.value(0), row.size() > 1 ? QVariant(row.at(1)) : QVariant());
        twoColumns = twoColumns || row.size() > 1;
    }
    // One row with a second value switches the whole combo to the non-editable two-column drawing;
    // the delegate is parented to the combo and goes with it.
    if (twoColumns) {
        combo->setEditable(false);
        combo->setItemDelegate(new TComboTwoColumns(combo));
    }
    // The first item is preselected; an empty result leaves no selection.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

QWidget *TCustomClass::createControl(int kind, const QString &name, const QString &text, const QRect &bounds,
                                     QWidget *container)
{
    QWidget *w = nullptr;
    QString problem;
    switch (kind) {
    case 0: {
        auto *l = new QLabel(text, container);
        l->setFont(QFont(QStringLiteral("宋体"), 9));
        w = l;
        break;
    }
    case 1:
        // Edits take the default text trimmed.
        w = new QLineEdit(text.trimmed(), container);
        break;
    case 2: {
        auto *d = new QDateTimeEdit(QDateTime::currentDateTime(), container);
        d->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
        // A date default is a day offset from now: -7 shows a week ago; text that is not an
        // integer keeps now and is reported once the control is built.
        if (!text.trimmed().isEmpty()) {
            bool ok = false;
            const int days = text.trimmed().toInt(&ok);
            if (ok)
                d->setDateTime(QDateTime::currentDateTime().addDays(days));
            else
                problem = ReportSql::badDateDefaultText(name, text.trimmed());
        }
        w = d;
        break;
    }
    // Kind 3 and any other unknown kind become an editable combo whose default is the SQL of its
    // items; a failing statement leaves it empty and is reported.
    default: {
        auto *c = new QComboBox(container);
        c->setEditable(true);
        w = c;
        if (!text.trimmed().isEmpty()) {
            try {
                fillCombo(c, text.trimmed());
            } catch (const DbError &e) {
                problem = ReportSql::comboFailedText(name, e.message());
            }
        }
        break;
    }
    }
    w->setObjectName(name);
    // The raw kind is stored, so an unknown kind keeps its number even though it was built as a
    // combo.
    w->setProperty(kTag, kind);
    // Negative positions become 0 and sizes below TDragClass::MinSize are raised to it, so a row
    // with zero or negative values still gives a control of at least the minimum size.
    w->setGeometry(std::max(0, bounds.x()), std::max(0, bounds.y()), std::max(int(TDragClass::MinSize), bounds.width()),
                   std::max(int(TDragClass::MinSize), bounds.height()));
    w->installEventFilter(this);
    // Inner widgets, such as a combo's line edit, get the filter too, since they receive the
    // clicks themselves.
    for (QWidget *inner : w->findChildren<QWidget *>())
        inner->installEventFilter(this);
    w->show();
    FControls.append(w);
    // The warning comes after the control is registered, so the build goes on with it in place.
    if (!problem.isEmpty())
        Dialogs::warning(problem);
    return w;
}

bool TCustomClass::BuildControls(int reportId, QWidget *container)
{
    FReportId = reportId;
    FContainer = container;
    // Rows come ordered by KJTop, which the tab chain below relies on.
    const QList<QSqlRecord> rows =
        m_rows.rows(QStringLiteral("SELECT * FROM ReportConfig WHERE GroupID = %1 Order by KJTop").arg(reportId));
    // Tab order follows the top coordinate, as the rows come.
    QWidget *previous = nullptr;
    for (const QSqlRecord &r : rows) {
        const int kind = r.value(QStringLiteral("KindID")).toInt();
        // A label shows its CS text; every other kind gets its trimmed Default, for a combo the
        // SQL of its items.
        const QString text = kind == 0 ? r.value(QStringLiteral("CS")).toString()
                                       : r.value(QStringLiteral("Default")).toString().trimmed();
        QWidget *w = createControl(kind, r.value(QStringLiteral("KJName")).toString(), text,
                                   QRect(r.value(QStringLiteral("KJLeft")).toInt(), r.value(QStringLiteral("KJTop")).toInt(),
                                         r.value(QStringLiteral("KJWidth")).toInt(),
                                         r.value(QStringLiteral("KJHeight")).toInt()),
                                   container);
        // Labels are left out of the tab chain, so Tab moves only among the input controls, top to
        // bottom.
        if (kind != 0) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    // The result is true whatever was built; problems with single controls were already reported
    // in createControl.
    return true;
}

QWidget *TCustomClass::AddControl(int reportId, int kind, QWidget *container)
{
    FReportId = reportId;
    FContainer = container;
    // Only the row with the highest Number for this report and kind is read, through the dialect's
    // row limit.
    const QList<QSqlRecord> last = m_rows.rows(m_rows.dialect().limit(
        QStringLiteral("SELECT * FROM ReportConfig WHERE (GroupID = %1) AND (KindID =%2) ORDER BY Number DESC")
            .arg(reportId)
            .arg(kind),
        1));
    int number = 0;
    QString def, name = firstName(kind);
    // With no earlier control of this kind, number 0 and the first name make nextName give
    // Label001, Edit001 and so on, placed at 20, 10 with size 120 by 22.
    QRect bounds(20, 10, 120, 22);
    if (!last.isEmpty()) {
        const QSqlRecord &r = last.first();
        number = r.value(QStringLiteral("Number")).toInt();
        def = r.value(QStringLiteral("Default")).toString();
        name = r.value(QStringLiteral("KJName")).toString();
        // The new control goes 10 pixels under the last one of its kind with the same left, width
        // and height: last top 40 and height 22 give top 72.
        bounds = QRect(r.value(QStringLiteral("KJLeft")).toInt(),
                       r.value(QStringLiteral("KJTop")).toInt() + r.value(QStringLiteral("KJHeight")).toInt() + 10,
                       r.value(QStringLiteral("KJWidth")).toInt(), r.value(QStringLiteral("KJHeight")).toInt());
    }
    const QString newName = nextName(name, number);
    // A label is shown 5 pixels lower than the bounds written to its row and shows its own name;
    // other kinds take the last control's default.
    const QRect shown = kind == 0 ? bounds.translated(0, 5) : bounds;
    QWidget *w = createControl(kind, newName, kind == 0 ? newName : def, shown, container);
    try {
        // The row stores the name, Number + 1 and the unshifted bounds; Default and CS are not
        // written here.
        m_rows.exec(QStringLiteral("INSERT INTO ReportConfig (GroupID, KJName, [Number], KindID, KJTop, KJLeft, KJWidth, "
                                   "KJHeight) VALUES (:g, :n, :num, :k, :t, :l, :w, :h)"),
                    {{QStringLiteral(":g"), reportId},
                     {QStringLiteral(":n"), newName},
                     {QStringLiteral(":num"), number + 1},
                     {QStringLiteral(":k"), kind},
                     {QStringLiteral(":t"), bounds.y()},
                     {QStringLiteral(":l"), bounds.x()},
                     {QStringLiteral(":w"), bounds.width()},
                     {QStringLiteral(":h"), bounds.height()}});
    } catch (const DbError &e) {
        // A failed insert is reported, but the control stays on the surface and in FControls.
        Dialogs::error(QStringLiteral("组件 %1 保存失败：\r\n%2").arg(newName, e.message()));
    }
    // While dragging is on, the new control joins the drag tool at once.
    if (FDrag)
        FDrag->AddControl(w);
    return w;
}

QWidget *TCustomClass::CurrentControl()
{
    // Without the drag tool there is no current control, so DeleteControl then does nothing.
    return FDrag ? FDrag->currentControl() : nullptr;
}

void TCustomClass::DeleteControl()
{
    QWidget *c = CurrentControl();
    if (!c)
        return;
    // The index is read before anything changes, as the drag tool removes by position.
    const int index = FDrag->currentIndex();
    // The row goes first: if the DELETE throws, the control stays in the list, in the drag tool
    // and on screen.
    m_rows.exec(QStringLiteral("DELETE FROM ReportConfig WHERE GroupID=%1 AND KJName=%2")
                    .arg(FReportId)
                    .arg(Sql::quote(c->objectName())));
    FControls.removeAll(c);
    // The drag tool drops the control before the widget is destroyed.
    FDrag->RemoveControlAt(index);
    delete c;
}

void TCustomClass::SavePositions(int reportId)
{
    QStringList failed;
    // FControls holds QPointers, so controls already destroyed read as null and are skipped.
    for (QWidget *c : std::as_const(FControls)) {
        if (!c)
            continue;
        QVariantMap v{{QStringLiteral(":t"), c->y()},
                      {QStringLiteral(":l"), c->x()},
                      {QStringLiteral(":w"), c->width()},
                      {QStringLiteral(":h"), c->height()},
                      {QStringLiteral(":g"), reportId},
                      {QStringLiteral(":n"), c->objectName()}};
        QString caption;
        // Labels also write their current text into CS, so the row's caption follows what the
        // label shows.
        if (auto *l = qobject_cast<QLabel *>(c)) {
            caption = QStringLiteral(", CS=:cs");
            v.insert(QStringLiteral(":cs"), l->text());
        }
        // A failing update is collected and the loop goes on; all failures are listed in one
        // message at the end.
        try {
            m_rows.exec(QStringLiteral("UPDATE ReportConfig SET KJTop=:t, KJLeft=:l, KJWidth=:w, KJHeight=:h%1 "
                                       "WHERE GroupID=:g AND KJName=:n")
                            .arg(caption),
                        v);
        } catch (const DbError &e) {
            failed.append(c->objectName() + QStringLiteral("：") + e.message());
        }
    }
    if (!failed.isEmpty())
        Dialogs::error(QStringLiteral("组件位置保存失败：\r\n") + failed.join(QStringLiteral("\r\n")));
}

void TCustomClass::SetDragging(bool on)
{
    if (!on) {
        FDrag.reset();
        return;
    }
    // A second call with on keeps the first tool; without a container nothing is created.
    if (FDrag || !FContainer)
        return;
    FDrag = std::make_unique<TDragClass>(FContainer);
    // Only controls that exist now are registered; later ones come in through AddControl.
    for (QWidget *c : std::as_const(FControls))
        if (c)
            FDrag->AddControl(c);
}

bool TCustomClass::eventFilter(QObject *watched, QEvent *event)
{
    // Only left-button releases count, and only when FOnControlClick is set.
    if (event->type() != QEvent::MouseButtonRelease
        || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton || !FOnControlClick)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // Parents are walked up to the registered control, so a click in a combo's line edit reports
    // the combo.
    while (w && !FControls.contains(w))
        w = w->parentWidget();
    if (w)
        FOnControlClick(w);
    // The event is never consumed, so the control still handles the click itself.
    return false;
}
