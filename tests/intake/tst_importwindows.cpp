// The import windows, offscreen: the setup window's enabling rule, checks and keys; the
// existing-student dialog's four answers; the bonus table window replacing Sys_AddNum.

#include "support/TTestHome.h"

#include "core/utSQLDB.h"
#include "core/ui/utDialog.h"
#include "intake/ui/utObjectImportSetup.h"
#include "scoring/ui/utAddNumImport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
const QString Fixtures = QStringLiteral(QUELLARY_FIXTURES);

int Count(TDM &session, const QString &sql)
{
    return session.Open(sql).Value(0, 0).toInt();
}
} // namespace

class TImportWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FHome = std::make_unique<TTestHome>(); }
    void cleanupTestCase() { FHome.reset(); }
    void init() { FHome->Dialogs.Reset(); }

    void setupEnablingRule();
    void setupRefusesMissingChoices();
    void setupBuildsKeys_data();
    void setupBuildsKeys();
    void existingStudentDialog_data();
    void existingStudentDialog();
    void bonusTableReplaced();
    void bonusTableKeptOnBadFile();

private:
    std::unique_ptr<TTestHome> FHome;
};

void TImportWindowsTest::setupEnablingRule()
{
    TfmObjectImportSetup w(FHome->Dm);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("项目导入"));
    QVERIFY(w.rbTemplate1->isChecked() && w.rbRange1->isChecked());
    QVERIFY(!w.chbSG->isEnabled() && !w.chbSG->isChecked());
    w.rbRange3->click();
    QVERIFY(w.chbSG->isEnabled() && w.chbSG->isChecked() && w.chObj7->isChecked());
    QVERIFY(w.chObj18->isEnabled() && w.chObj9->isEnabled() && w.chObj12->isEnabled());
    QVERIFY(!w.chObj6->isEnabled() && !w.chObj14_12->isEnabled() && !w.chObj11_10->isEnabled());
    w.rbTemplate2->click();
    QVERIFY(!w.chObj18->isEnabled() && !w.chObj9->isEnabled());
    QVERIFY(w.chObj12->isEnabled() && w.chObj6->isEnabled() && w.chObj14_12->isEnabled() && w.chObj11_10->isEnabled());
    w.chObj6->setChecked(true);
    w.rbRange1->click();
    QVERIFY(!w.chbSG->isChecked() && !w.chObj6->isEnabled());
    QVERIFY(w.chObj6->isChecked());   // the other boxes keep their tick
    w.rbRange3->click();
    QVERIFY(w.chbSG->isChecked());
}

void TImportWindowsTest::setupRefusesMissingChoices()
{
    TfmObjectImportSetup w(FHome->Dm);
    w.show();
    w.rbRange3->click();
    for (QCheckBox *b : w.findChildren<QCheckBox *>())
        b->setChecked(false);
    w.btnOK->click();
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("请选择至少一个项目。")});
    QVERIFY(w.isVisible());
    w.rbRange1->click();
    w.btnOK->click();
    QCOMPARE(FHome->Dialogs.Hints.last(), QStringLiteral("请选择要导入文件。"));
    QVERIFY(w.isVisible());
    w.ChooseFile = [](QWidget *) { return QStringLiteral("/tmp/学生.xlsx"); };
    w.RzBitBtn1->click();
    QCOMPARE(w.edtFileName->text(), QStringLiteral("/tmp/学生.xlsx"));
    w.btnOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(w.Params().FileName, QStringLiteral("/tmp/学生.xlsx"));
}

void TImportWindowsTest::setupBuildsKeys_data()
{
    QTest::addColumn<QString>("templateButton");
    QTest::addColumn<QString>("rangeButton");
    QTest::addColumn<QStringList>("ticked");   // boxes ticked after the range was chosen (the five defaults cleared)
    QTest::addColumn<QString>("checkKeys");
    QTest::addColumn<QString>("storeKeys");
    QTest::newRow("all") << "rbTemplate1" << "rbRange1" << QStringList() << ",1,4,6,7," << "";
    QTest::newRow("basic middle") << "rbTemplate2" << "rbRange2" << QStringList() << ",1,4,6,7,,1,2,3,4,5,6,7,8,9," << "";
    QTest::newRow("basic university") << "rbTemplate3" << "rbRange2" << QStringList()
                                      << ",1,4,6,7,,1,2,3,4,5,6,7,8,9,10,11," << "";
    QTest::newRow("example") << "rbTemplate2" << "rbRange3" << QStringList{"chbSG", "chObj11_10"}
                             << ",1,4,6,7,,Obj_1,Obj_11,Obj_10," << ",1,4,6,7,,Obj_1,Obj_11,Obj_10,";
    QTest::newRow("pull-ups middle") << "rbTemplate2" << "rbRange3" << QStringList{"chObj14_12"}
                                     << ",1,4,6,7,,Obj_14,Obj_12," << ",1,4,6,7,,Obj_14,Obj_12,";
    QTest::newRow("primary items") << "rbTemplate1" << "rbRange3" << QStringList{"chObj18", "chObj9"}
                                   << ",1,4,6,7,,Obj_18,Obj_9," << ",1,4,6,7,,Obj_18,Obj_9,";
}

void TImportWindowsTest::setupBuildsKeys()
{
    QFETCH(QString, templateButton);
    QFETCH(QString, rangeButton);
    QFETCH(QStringList, ticked);
    QFETCH(QString, checkKeys);
    QFETCH(QString, storeKeys);
    TfmObjectImportSetup w(FHome->Dm);
    w.show();
    w.findChild<QRadioButton *>(templateButton)->click();
    w.findChild<QRadioButton *>(rangeButton)->click();
    if (rangeButton == QLatin1String("rbRange3"))
        for (QCheckBox *b : w.findChildren<QCheckBox *>())
            b->setChecked(ticked.contains(b->objectName()));
    w.ChooseFile = [](QWidget *) { return QStringLiteral("a.xls"); };
    w.RzBitBtn1->click();
    w.btnOK->click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(w.Params().CheckKeys, checkKeys);
    QCOMPARE(w.Params().StoreKeys, storeKeys);
}

void TImportWindowsTest::existingStudentDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("choice");
    QTest::newRow("覆盖") << "btnOverwrite" << int(ecOverwrite);
    QTest::newRow("忽略") << "btnSkip" << int(ecSkip);
    QTest::newRow("全部覆盖") << "btnOverwriteAll" << int(ecOverwriteAll);
    QTest::newRow("全部忽略") << "btnSkipAll" << int(ecSkipAll);
    QTest::newRow("closed") << "" << int(ecSkip);
}

void TImportWindowsTest::existingStudentDialog()
{
    QFETCH(QString, button);
    QFETCH(int, choice);
    int got = -1;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TfmDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("提示"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("lbStuNo"))->text(),
                 QStringLiteral("学籍号为 G110101201201010011 的学生数据已经存在"));
        if (button.isEmpty())
            dialog->reject();
        else
            dialog->findChild<QPushButton *>(button)->click();
    });
    got = TfmDialog::Execute(QStringLiteral("G110101201201010011"));
    QCOMPARE(got, choice);
}

void TImportWindowsTest::bonusTableReplaced()
{
    TfmAddNumImport w(FHome->Dm);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("加分表数据导入"));
    w.ChooseFile = [](QWidget *) { return Fixtures + QStringLiteral("/bonus.xls"); };
    w.btnBrowse->click();
    w.Button2->click();
    QCOMPARE(FHome->Dialogs.Hints, QStringList{QStringLiteral("OK")});
    // 2 × 20 × 6 rope-skipping cells and 4 × 10 × 10 for the other items.
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_AddNum")), 240 + 400);
    const TDataSet row = FHome->Dm.Open(QStringLiteral("Select * From Sys_AddNum Where Object_ID = 11 and Class_ID = 12 and AddNum = 9"));
    QCOMPARE(row.RecordCount(), 1);
    QCOMPARE(row.AsInteger(QStringLiteral("Sex")), 1);
    QCOMPARE(row.AsInteger(QStringLiteral("AddValue")), 8);   // 5 + 2 × 1 + 1, written 8"
}

void TImportWindowsTest::bonusTableKeptOnBadFile()
{
    const int before = Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_AddNum"));
    TfmAddNumImport w(FHome->Dm);
    w.ChooseFile = [](QWidget *) { return Fixtures + QStringLiteral("/roster.xls"); };
    w.btnBrowse->click();
    w.Button2->click();
    QCOMPARE(FHome->Dialogs.Hints.size(), 1);
    QVERIFY(FHome->Dialogs.Hints.first().startsWith(QStringLiteral("读Excel出现异常!\r\n")));
    QCOMPARE(Count(FHome->Dm, QStringLiteral("Select Count(*) From Sys_AddNum")), before);
}

QTEST_MAIN(TImportWindowsTest)
#include "tst_importwindows.moc"
