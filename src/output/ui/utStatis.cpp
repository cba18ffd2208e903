// The statistics window "统计报表".
#include "utStatis.h"

#include "core/ui/utGuardedRun.h"
#include "core/utDM.h"
#include "core/utErrors.h"
#include "core/utPubFunction.h"
#include "core/utUserDialogs.h"
#include "core/utUserClass.h"
#include "utDropList.h"
#include "utPrintPreview.h"
#include "utStatisPrint.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Builds a read-only box at most 90 pixels wide; the boxes only show the figures that SearchClick
// writes.
QLineEdit *Figure(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setMaximumWidth(90);
    return edit;
}
} // namespace

TfmStatis::TfmStatis(TDM &session, QWidget *parent)
    : TfmEditBase(parent), FSession(session)
{
    setObjectName(QStringLiteral("TfmStatis"));
    setWindowTitle(QStringLiteral("统计报表"));
    auto *hint = new QLabel(QStringLiteral("1、可以选择按学校、年级、班级来统计各范围的优秀率，良好率与及格率等信息。\n2、统计图表支持直接打印。"), this);
    hint->setObjectName(QStringLiteral("lbHint"));
    AddToTopBand(hint);

    rbSchool = new QRadioButton(QStringLiteral("按学校统计"), this);
    rbSchool->setObjectName(QStringLiteral("rbSchool"));
    rbClass = new QRadioButton(QStringLiteral("按年级统计"), this);
    rbClass->setObjectName(QStringLiteral("rbClass"));
    rbGroup = new QRadioButton(QStringLiteral("按班级统计"), this);
    rbGroup->setObjectName(QStringLiteral("rbGroup"));
    rbSchool->setChecked(true);
    cbxClassName1 = new QComboBox(this);
    cbxClassName1->setObjectName(QStringLiteral("cbxClassName1"));
    cbxClassName2 = new QComboBox(this);
    cbxClassName2->setObjectName(QStringLiteral("cbxClassName2"));
    // The class list is filled at each opening from cbxClassName2; the two grade lists are filled
    // once, below.
    auto *groups = new TDropList(this);
    groups->BeforePopup = [this] { FillClasses(); };
    cbxGroupName = groups;
    cbxGroupName->setObjectName(QStringLiteral("cbxGroupName"));
    for (QRadioButton *b : {rbSchool, rbClass, rbGroup})
        connect(b, &QRadioButton::clicked, this, &TfmStatis::ModeClick);
    btnSearch = new QPushButton(QStringLiteral("查询"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    ConnectGuarded(btnSearch, this, [this] { SearchClick(); });

    auto *scope = new QGridLayout;
    scope->addWidget(rbSchool, 0, 0);
    scope->addWidget(rbClass, 1, 0);
    scope->addWidget(cbxClassName1, 1, 1);
    scope->addWidget(rbGroup, 2, 0);
    scope->addWidget(cbxClassName2, 2, 1);
    scope->addWidget(cbxGroupName, 2, 2);
    scope->addWidget(btnSearch, 2, 3);

    edtTotal = Figure(this, QStringLiteral("edtTotal"));
    edtTotal1 = Figure(this, QStringLiteral("edtTotal1"));
    edtTotal2 = Figure(this, QStringLiteral("edtTotal2"));
    edtTotal3 = Figure(this, QStringLiteral("edtTotal3"));
    edtTotal4 = Figure(this, QStringLiteral("edtTotal4"));
    edtNotTotal = Figure(this, QStringLiteral("edtNotTotal"));
    edtRate1 = Figure(this, QStringLiteral("edtRate1"));
    edtRate2 = Figure(this, QStringLiteral("edtRate2"));
    edtRate3 = Figure(this, QStringLiteral("edtRate3"));
    edtRate4 = Figure(this, QStringLiteral("edtRate4"));
    edtNotRate = Figure(this, QStringLiteral("edtNotRate"));
    auto *figures = new QGridLayout;
    figures->addWidget(new QLabel(QStringLiteral("总人数："), this), 0, 0);
    figures->addWidget(edtTotal, 0, 1);
    const QStringList captions = {QStringLiteral("优秀："), QStringLiteral("良好："), QStringLiteral("及格："),
                                  QStringLiteral("不及格："), QStringLiteral("未评分：")};
    const QList<QLineEdit *> counts{edtTotal1, edtTotal2, edtTotal3, edtTotal4, edtNotTotal};
    const QList<QLineEdit *> rates{edtRate1, edtRate2, edtRate3, edtRate4, edtNotRate};
    // Row i+1 holds caption i with its count and rate; this order must match the group numbers 0
    // to 4 that SearchClick writes.
    for (int i = 0; i < 5; ++i) {
        figures->addWidget(new QLabel(captions.at(i), this), i + 1, 0);
        figures->addWidget(counts.at(i), i + 1, 1);
        figures->addWidget(rates.at(i), i + 1, 2);
    }

    Chart = new QChart;
    Chart->setTitle(QStringLiteral("评分等级比例表"));
    Chart->setAnimationOptions(QChart::NoAnimation);
    ChartView = new QChartView(Chart, this);
    ChartView->setObjectName(QStringLiteral("Chart"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    auto *body = new QHBoxLayout;
    body->addLayout(figures);
    body->addWidget(ChartView, 1);
    WorkLayout()->addLayout(scope);
    WorkLayout()->addLayout(body, 1);

    btnPrint = new QPushButton(QStringLiteral("打印"), Panel3);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    ConnectGuarded(btnPrint, this, [this] { PrintClick(); });
    // The print button goes just before OK in Panel3's row; if that layout is not a box layout,
    // the button is created but left out of it.
    if (auto *band = qobject_cast<QBoxLayout *>(Panel3->layout()))
        band->insertWidget(band->indexOf(btnOK), btnPrint);
    btnOK->setVisible(false);

    // An error here leaves both grade lists empty, so the grade and class modes then refuse to
    // search.
    try {
        const QStringList grades = TUserClass::GradeNamesOfUser(FSession, FSession.ViewYear);
        cbxClassName1->addItems(grades);
        cbxClassName2->addItems(grades);
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    }
    // Nothing starts chosen, so SearchClick asks for a grade or a class before counting.
    for (QComboBox *c : {cbxClassName1, cbxClassName2, cbxGroupName})
        c->setCurrentIndex(-1);
    // A new grade empties the class list, so a class of another grade cannot stay chosen.
    connect(cbxClassName2, &QComboBox::currentIndexChanged, cbxGroupName, [this] {
        cbxGroupName->clear();
    });
    ModeClick();
    SetDialogSize(760, 560);
}

TStatisScope::TKind TfmStatis::Mode() const
{
    // The class button wins over the grade button; with neither checked, the mode is the school.
    return rbGroup->isChecked() ? TStatisScope::Class : (rbClass->isChecked() ? TStatisScope::Grade : TStatisScope::School);
}

void TfmStatis::ModeClick()
{
    // Only the lists of the chosen mode are enabled; the others keep their choice and are read
    // only in their own mode.
    cbxClassName1->setEnabled(Mode() == TStatisScope::Grade);
    cbxClassName2->setEnabled(Mode() == TStatisScope::Class);
    cbxGroupName->setEnabled(Mode() == TStatisScope::Class);
}

void TfmStatis::FillClasses()
{
    // Unlike the search window's lists, no signal blocker is used here; the previous class is
    // chosen again only if its name is among the new ones, otherwise indexOf gives -1.
    const QString chosen = cbxGroupName->currentText();
    cbxGroupName->clear();
    // Without a grade the class list stays empty.
    if (cbxClassName2->currentIndex() < 0)
        return;
    try {
        const QStringList names = TUserClass::ClassNamesOfUser(FSession, GradeCodeOf(FSession, cbxClassName2->currentText()), FSession.ViewYear);
        cbxGroupName->addItems(names);
        cbxGroupName->setCurrentIndex(names.indexOf(chosen));
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    }
}

void TfmStatis::SearchClick()
{
    // In school mode this default-constructed scope is counted as it stands.
    TStatisScope scope;
    try {
        if (Mode() != TStatisScope::School) {
            QComboBox *grade = Mode() == TStatisScope::Grade ? cbxClassName1 : cbxClassName2;
            if (grade->currentIndex() < 0) {
                MsgHint(QStringLiteral("请选择年级。"));
                return;
            }
            const int code = GradeCodeOf(FSession, grade->currentText());
            if (Mode() == TStatisScope::Class) {
                if (cbxGroupName->currentIndex() < 0) {
                    MsgHint(QStringLiteral("请选择班级。"));
                    return;
                }
                scope = TStatis::ClassScope(FSession, code, cbxGroupName->currentText());
            } else {
                scope = TStatis::GradeScope(FSession, code);
            }
        }
        const TStatisResult result = TStatis::Count(FSession, scope);
        if (result.Total == 0)
            return;   // the figures keep what they showed
        edtTotal->setText(StatisCountText(result.Total));
        const QList<QLineEdit *> counts{edtTotal1, edtTotal2, edtTotal3, edtTotal4, edtNotTotal};
        const QList<QLineEdit *> rates{edtRate1, edtRate2, edtRate3, edtRate4, edtNotRate};
        // Group g fills the g-th count and rate box and the same slice of the pie.
        for (int group = 0; group < 5; ++group) {
            counts.at(group)->setText(StatisCountText(result.Count(group)));
            rates.at(group)->setText(StatisShareText(result.Share(group)));
        }
        FillStatisPie(Chart, result);
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    }
}

void TfmStatis::PrintClick()
{
    try {
        // Prints a page for every scope of the current mode, whatever grade or class the lists
        // hold; when no scope counts anyone, no preview opens.
        const QVector<TStatisPage> pages = StatisPages(FSession, Mode());
        if (pages.isEmpty())
            return;
        ShowPrintPreview(this, false, [&pages](QPrinter *printer) { RenderStatisPages(*printer, pages); });
    } catch (const EQuellaryError &e) {
        MsgFailure(e);
    }
}

void RunStatistics(TDM &session, QWidget *parent)
{
    // The window is modal and its result is not used.
    TfmStatis window(session, parent);
    window.exec();
}
