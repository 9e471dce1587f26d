/*
 * Keeps one entry per Tag in a function-local static hash: a child factory or a command, and the
 * module whose rights apply to it. createChild makes the window, stamps its rights module on it as
 * a property, and makes its bound boxes read-only when the user lacks add and edit rights.
 * rightsModuleOf later finds that stamp by walking up the parents. openChild goes through the
 * installed opener only after mayOpen has checked the session and the browse right.
 */
#include "foundation/forms/ModuleRegistry.h"
#include "foundation/DataModule.h"
#include "foundation/ListRights.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FieldBinding.h"
#include <QHash>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

struct Entry {
    ModuleRegistry::ChildFactory child;
    ModuleRegistry::Command command;
    int rightsModule = 0;
};

QHash<int, Entry> &entries()
{
    // The hash is built on first use, so registration works from whichever call comes first.
    static QHash<int, Entry> e;
    return e;
}

// Marks a registry window with the module whose rights hold it.
const char *const kRightsModule = "qn_rightsModule";

ModuleRegistry::Opener &opener()
{
    static ModuleRegistry::Opener o;
    return o;
}

} // namespace

void ModuleRegistry::registerMdiChild(int tag, ChildFactory factory, int rightsModule)
{
    // A rightsModule of 0 stores the Tag itself; registerMdiChild(512, f) follows module 512. The
    // whole entry is replaced, so an earlier command on the same Tag is dropped.
    entries()[tag] = Entry{std::move(factory), {}, rightsModule ? rightsModule : tag};
}

void ModuleRegistry::registerCommand(int tag, Command command)
{
    entries()[tag] = Entry{{}, std::move(command), tag};
}

void ModuleRegistry::unregister(int tag)
{
    entries().remove(tag);
}

ModuleRegistry::ChildFactory ModuleRegistry::childFactory(int tag)
{
    // An unknown Tag yields a default Entry: an empty function and rights module 0.
    return entries().value(tag).child;
}

ModuleRegistry::Command ModuleRegistry::command(int tag)
{
    return entries().value(tag).command;
}

QWidget *ModuleRegistry::createChild(int tag)
{
    const ChildFactory factory = childFactory(tag);
    QWidget *child = factory ? factory() : nullptr;
    if (child) {
        // The property stamped here is the one rightsModuleOf looks for.
        child->setProperty(kRightsModule, rightsModule(tag));
        holdToRights(child, rightsModule(tag));
    }
    return child;
}

void ModuleRegistry::holdToRights(QWidget *window, int module)
{
    // Every window passes here, so a window that forgets its rights, or is
    // built on a form of its own, still shows its records without taking typing.
    if (!AddEditGranted(DM->GetModuleOperations(module), DM->GetModuleRights(QString::number(module))))
        FieldBinding::holdReadOnly(window);
}

int ModuleRegistry::rightsModule(int tag)
{
    return entries().value(tag).rightsModule;
}

int ModuleRegistry::rightsModuleOf(const QWidget *w)
{
    // The nearest stamped widget wins, starting with w itself; the result is 0 when no ancestor
    // carries the stamp.
    for (; w; w = w->parentWidget())
        if (const QVariant module = w->property(kRightsModule); module.isValid())
            return module.toInt();
    return 0;
}

QList<int> ModuleRegistry::tags()
{
    QList<int> out = entries().keys();
    std::sort(out.begin(), out.end());
    return out;
}

void ModuleRegistry::setOpener(Opener o)
{
    opener() = std::move(o);
}

void ModuleRegistry::openChild(int tag)
{
    // The opener and factory are checked before mayOpen, so its warnings appear only when a window
    // would otherwise open.
    if (opener() && childFactory(tag) && mayOpen(tag))
        opener()(tag);
}

bool ModuleRegistry::sessionHolds(QWidget *parent)
{
    const QString ended = DM->SessionEndedText();
    if (ended.isEmpty())
        return true;
    Dialogs::warning(ended, Dialogs::defaultCaption(), parent);
    return false;
}

bool ModuleRegistry::mayOpen(int tag, QWidget *parent)
{
    if (!sessionHolds(parent))
        return false;
    // The browse right is checked against the Tag itself, not against its stored rights module.
    if (DM->MayBrowse(tag))
        return true;
    Dialogs::warning(NoRightText(DM->GetModuleName(tag), QStringLiteral("浏览")), Dialogs::defaultCaption(), parent);
    return false;
}
