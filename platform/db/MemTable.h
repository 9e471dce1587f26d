#pragma once
#include "platform/db/DataSet.h"

// An in-memory dataset with fields declared in code (the print column list,
// parsed addresses, collected rows), saved to and loaded from recordset files.
class MemTable : public DataSet {
    Q_OBJECT
public:
    explicit MemTable(QObject *parent = nullptr);

    Field &addField(const QString &name, Field::Type type, int size = 0);
    void createDataSet();   // opens empty with the declared fields
    void emptyDataSet();    // drops all rows, stays open

protected:
    void doOpen() override;
};
