#pragma once

class QAction;
class QString;

// Keys as a Linux desktop's keys, in every window:
// - Tab moves on from a multi-line box, unless the box already holds tabs
//   (text pasted from a spreadsheet keeps its columns).
// - A key shown beside a command runs that command while its window has the
//   focus, also when the main window's menu bar uses the same key ("报表设置
//   Alt+R" beside "报表(&R)").
// - The key of a command greyed for a reason that its window gave says that
//   reason, unless the box being typed in uses the key itself (Ctrl+A selects
//   a box's text).
//
// One watcher for the whole program, installed with the command gate.
namespace DesktopKeys {

void install();

// Why `command` is off, shown as its tip and told when its key is pressed; an
// empty reason gives the command its own tip again.
void setRefusal(QAction *command, const QString &why);
QString refusal(const QAction *command);

} // namespace DesktopKeys
