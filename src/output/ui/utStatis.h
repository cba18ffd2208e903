#pragma once
// The statistics window "统计报表": counts and shares of the overall levels for the school, a
// grade or a class of the viewed year, the pie chart, and the printed pages.

#include "core/ui/utEditBase.h"
#include "output/utStatis.h"

class TDM;

class QChart;
class QChartView;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfmStatis final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmStatis(TDM &session, QWidget *parent = nullptr);

    QRadioButton *rbSchool, *rbClass, *rbGroup;
    QComboBox *cbxClassName1, *cbxClassName2, *cbxGroupName;
    QPushButton *btnSearch, *btnPrint;
    QLineEdit *edtTotal, *edtTotal1, *edtTotal2, *edtTotal3, *edtTotal4, *edtNotTotal;
    QLineEdit *edtRate1, *edtRate2, *edtRate3, *edtRate4, *edtNotRate;
    QChart *Chart;
    QChartView *ChartView;

private:
    void ModeClick();
    void FillClasses();
    void SearchClick();
    void PrintClick();
    TStatisScope::TKind Mode() const;
};

// The main window's entry "统计报表" (after its check of the right utStatic): the window, modal.
void RunStatistics(TDM &session, QWidget *parent);
