// The item settings window, headless: the grades with their cached settings, read-only.

#include "support/TTestHome.h"

#include "core/utSQLDB.h"
#include "scoring/ui/utObjectInfoList.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// Builds TfmOjbectInfoList over the test session without showing it, except in the last test, and
// checks its tree: one top row per grade in Code01Dict, each with child rows taken from the
// session's ObjInfoList cache rather than from the table. A new TTestHome is made before and
// destroyed after each test, so cache clears and table deletes do not carry over. The tests cover
// the captions and hidden code column, the contents and counts of the rows, that the window reads
// only the cache, that an empty cache leaves bare grades, and that the tree is read-only, with OK
// keeping the dialog open and Cancel rejecting it.
class TObjectInfoListTest : public QObject {
    Q_OBJECT

private slots:
    void init() { FHome = std::make_unique<TTestHome>(); }
    void cleanup() { FHome.reset(); }

    void captionsAndColumns();
    void gradesWithTheirSettings();
    void readsTheCacheWithoutRefreshing();
    void emptyCacheShowsGradesOnly();
    void readOnlyAndButtons();

private:
    std::unique_ptr<TTestHome> FHome;
};

void TObjectInfoListTest::captionsAndColumns()
{
    TfmOjbectInfoList window(FHome->Dm);
    QCOMPARE(window.windowTitle(), QStringLiteral("测试项目管理"));
    // Found by object name, so renaming the tree fails the test here.
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("tlGroup"));
    QVERIFY(tree);
    QCOMPARE(tree->columnCount(), 5);
    // Built on the common dialog frame: the list sits in its client panel.
    QVERIFY(window.Panel2->isAncestorOf(tree));
    const QStringList captions = {QStringLiteral("年级编码"), QStringLiteral("年级名称"), QStringLiteral("性别"),
                                  QStringLiteral("项目名称"), QStringLiteral("权重(%)")};
    for (int column = 0; column < captions.size(); ++column)
        QCOMPARE(tree->headerItem()->text(column), captions.at(column));
    // The grade-code column is hidden but still filled, as the row checks read it; columns 1 to 4
    // stay visible.
    QVERIFY(tree->isColumnHidden(TfmOjbectInfoList::Col_ClassID));
    for (int column = 1; column < 5; ++column)
        QVERIFY(!tree->isColumnHidden(column));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("btnOK"))->text(), QStringLiteral("确定"));
    QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("btnCancel"))->text(), QStringLiteral("取消"));
}

void TObjectInfoListTest::gradesWithTheirSettings()
{
    TfmOjbectInfoList window(FHome->Dm);
    QTreeWidget *tree = window.tlGroup();
    // Grades come from Code01Dict: one top row per record, which is 16 in the test data.
    const TDataSet grades = FHome->Dm.Open(QStringLiteral("Select * from Code01Dict where 1=1 "));
    QCOMPARE(tree->topLevelItemCount(), grades.RecordCount());
    QCOMPARE(tree->topLevelItemCount(), 16);

    QTreeWidgetItem *first = tree->topLevelItem(0);
    QCOMPARE(first->text(TfmOjbectInfoList::Col_ClassID), QStringLiteral("11"));
    QCOMPARE(first->text(TfmOjbectInfoList::Col_ClassName), QStringLiteral("一年级"));
    QVERIFY(first->isExpanded());
    // 一年级: five scored items for each sex, girls first (the cache's order by sex text).
    QCOMPARE(first->childCount(), 10);
    const QStringList names = {QStringLiteral("体重指数(BMI)"), QStringLiteral("肺活量"), QStringLiteral("50米跑"),
                               QStringLiteral("坐位体前屈"), QStringLiteral("1分钟跳绳")};
    const QStringList ratios = {QStringLiteral("0.15"), QStringLiteral("0.15"), QStringLiteral("0.2"),
                                QStringLiteral("0.3"), QStringLiteral("0.2")};
    // Child rows repeat the grade code but leave the grade name blank; the five items run once for
    // girls and then once for boys, with weights shown as decimal text such as 0.2.
    for (int i = 0; i < 10; ++i) {
        QTreeWidgetItem *child = first->child(i);
        QCOMPARE(child->text(TfmOjbectInfoList::Col_ClassID), QStringLiteral("11"));
        QVERIFY(child->text(TfmOjbectInfoList::Col_ClassName).isEmpty());
        QCOMPARE(child->text(TfmOjbectInfoList::Col_Sex), i < 5 ? QStringLiteral("女") : QStringLiteral("男"));
        QCOMPARE(child->text(TfmOjbectInfoList::Col_ObjectName), names.at(i % 5));
        QCOMPARE(child->text(TfmOjbectInfoList::Col_Ratio), ratios.at(i % 5));
    }
    // Every grade lists as many rows as it has settings; the children total the cache.
    int children = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *grade = tree->topLevelItem(i);
        // Counts only settings whose item exists in Code03Dict, the same join the cache uses when
        // loading, so each grade's children must equal that count.
        const int count = FHome->Dm.Open(QStringLiteral("Select Count(*) as N From Obj_Info A, Code03Dict B Where A.Object_ID = B.Code and A.Class_ID = :Class_ID"),
                                    TParams{{QStringLiteral("Class_ID"), grade->text(TfmOjbectInfoList::Col_ClassID).toInt()}})
                              .AsInteger(QStringLiteral("N"));
        QCOMPARE(grade->childCount(), count);
        QVERIFY(grade->isExpanded());
        children += count;
    }
    // The children add up to the cache size, so the tree shows neither more nor fewer settings
    // than the cache holds.
    QCOMPARE(children, static_cast<int>(FHome->Dm.ObjInfoList->Items.size()));
}

void TObjectInfoListTest::readsTheCacheWithoutRefreshing()
{
    // Grade 11's rows are deleted after the home loaded the cache, yet the window still shows ten
    // children, so it reads the cache without reloading the table.
    FHome->Dm.Exec(QStringLiteral("Delete From Obj_Info Where Class_ID = 11"));
    TfmOjbectInfoList window(FHome->Dm);
    QCOMPARE(window.tlGroup()->topLevelItem(0)->childCount(), 10);
}

void TObjectInfoListTest::emptyCacheShowsGradesOnly()
{
    // With the cache cleared, all 16 grades still appear, each without children.
    FHome->Dm.ObjInfoList->Clear();
    TfmOjbectInfoList window(FHome->Dm);
    QCOMPARE(window.tlGroup()->topLevelItemCount(), 16);
    for (int i = 0; i < 16; ++i)
        QCOMPARE(window.tlGroup()->topLevelItem(i)->childCount(), 0);
}

void TObjectInfoListTest::readOnlyAndButtons()
{
    TfmOjbectInfoList window(FHome->Dm);
    // Shown and exposed so the clicks below reach real widgets.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTreeWidget *tree = window.tlGroup();
    QTreeWidgetItem *child = tree->topLevelItem(0)->child(0);
    QVERIFY(!(child->flags() & Qt::ItemIsEditable));
    QCOMPARE(tree->editTriggers(), QAbstractItemView::NoEditTriggers);
    const int before = tree->topLevelItem(0)->childCount();

    // OK neither closes the window nor changes the tree or the cache, whose size still equals the
    // table's row count.
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    QVERIFY(window.isVisible());
    QCOMPARE(tree->topLevelItem(0)->childCount(), before);
    QCOMPARE(FHome->Dm.ObjInfoList->Items.size(), static_cast<size_t>(FHome->Dm.Open(QStringLiteral("Select Count(*) as N From Obj_Info")).AsInteger(QStringLiteral("N"))));

    // Cancel hides the window with a Rejected result.
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TObjectInfoListTest)
#include "tst_objectinfolist.moc"
