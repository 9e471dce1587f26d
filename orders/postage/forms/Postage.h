#pragma once
#include "foundation/forms/Base1.h"
#include <functional>

class QAction;

// "邮资设定": one postage rule per express company and area; F9 tries one.
class TfrmPostage : public TfrmBase1 {
    Q_OBJECT
public:
    static constexpr int ModuleNO = 505;
    explicit TfrmPostage(QWidget *parent = nullptr);

    QAction *bbCalu;
    DataGrid *DBGrid2;   // the candidates of the last try, cheapest first

    void AdoItemAfterOpen() override;
    void bbCaluExecute();


private:
    void showCandidates();
    void fitCandidates();
    QStringList m_companies;
};
