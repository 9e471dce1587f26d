#pragma once

class QWidget;
class ReportDesign;

// The design command: opens the designer modally on the stored design of the
// current report (CurrentModuleName under AppPath + PrintDir). `report` is the
// data module's report as last built or loaded; the designer shows it when no
// design is stored, and it holds the design as edited afterwards.
void DesignCurrentReport(QWidget *owner, ReportDesign &report);
