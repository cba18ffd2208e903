#pragma once
// The two prescription print entries of the main window ("打印选中学生", "打印选中班级"), after
// the main window checked the right utPrint: the checks and messages, then one job of all the
// prescription pages in the print preview.

#include <QString>
#include <QVector>

class TDM;

class QWidget;

// The selected students, in selection order.
void RunCFPrintStudents(TDM &session, QWidget *parent, const QVector<int> &stuIDs);
// A class node of the tree: grade code and class name; printOrder as the card print takes it.
void RunCFPrintClass(TDM &session, QWidget *parent, int gradeCode, const QString &groupName, const QString &printOrder);
