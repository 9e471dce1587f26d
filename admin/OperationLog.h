#pragma once
#include "foundation/forms/FBase1.h"

// "操作日志": the log every module writes, read-only.
class TfrmOperationLog : public TfrmFBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 106;
    explicit TfrmOperationLog(QWidget *parent = nullptr);
};
