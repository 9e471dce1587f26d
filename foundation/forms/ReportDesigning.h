#pragma once
#include "platform/report/ui/ReportDesigner.h"

class QWidget;
class ReportDesign;

// The design command: opens the designer modally on the stored design of the
// current report (CurrentModuleName under AppPath + PrintDir). `report` is the
// data module's report as last built or loaded; the designer shows it when no
// design is stored, and it holds the design as edited afterwards. The preview
// lays the design out on the print sources, or as `prepare` does where the
// caller's print gathers its data itself.
void DesignCurrentReport(QWidget *owner, ReportDesign &report, ReportDesigner::PrepareHandler prepare = {});
