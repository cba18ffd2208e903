#pragma once
// The two registration card entries of the main window ("打印选中学生", "打印选中班级"), after
// the main window checked the right utPrint: the checks and messages, then one job of all the
// cards in the print preview.

#include <QString>
#include <QVector>

class TDM;

class QWidget;

// The selected students, in selection order.
void RunPrintCards(TDM &session, QWidget *parent, const QVector<int> &stuIDs);
// A class node of the tree: grade code and class name; printOrder as PrintOrderOf gives it.
void RunPrintClassCards(TDM &session, QWidget *parent, int gradeCode, const QString &groupName, const QString &printOrder);
