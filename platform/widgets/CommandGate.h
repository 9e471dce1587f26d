#pragma once

class QObject;
class QWidget;

// A command acts on what its window's boxes show. An editor hands on what was
// typed into it only when it is left, and most commands start without leaving
// it: a tool button takes no focus, nor does a shortcut or a menu item. So
// before a command of a window starts, however it starts (a click on any
// button of the window, a shortcut, a menu item), the box being typed in hands
// on its text: a bound box writes its field, a grid cell its cell. A date box
// or date cell holding text that is no date refuses instead: the message shows
// once, the text and the focus stay, and the command does not run.
//
// One watcher for the whole program, installed by the editors that can hold
// such text (date boxes, bound editors, grid cells), so every window has it.
namespace CommandGate {

void install();

// A command (an action or a button) that throws away what is typed (取消)
// starts without handing it on. A dialog's button box's cancel needs no telling.
void letThrough(QObject *command);

// The window a widget belongs to: its MDI child, its dialog or top-level
// window; for a menu, the window it was opened for.
QWidget *formOf(QWidget *w);

// Whether the focus has gone to another control of the window `w` belongs to
// (a click elsewhere in it), not to another window, the main window's side bar
// or nowhere: only such a leaving refuses a date box's text at once.
bool focusMovedWithin(QWidget *w);

// Hands on what `editor` (a window's focus widget) holds, as before a command;
// false when typing was refused (the text and the focus stay where it is).
bool handOver(QWidget *editor);

} // namespace CommandGate
