#include "platform/db/MemTable.h"

MemTable::MemTable(QObject *parent) : DataSet(parent) {}

Field &MemTable::addField(const QString &name, Field::Type type, int size)
{
    Field &f = defineField(name, type, size);
    f.readOnly = false;   // no store numbers the rows here
    return f;
}

void MemTable::createDataSet()
{
    close();
    open();
}

void MemTable::emptyDataSet()
{
    if (!isActive()) {
        open();
        return;
    }
    clearRows();
}

void MemTable::doOpen()
{
    // The fields are those declared with addField (or read from a file); no rows.
}
