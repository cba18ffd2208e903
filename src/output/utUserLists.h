#pragma once
// The grade and class lists of the statistics and search windows: the grades and classes on
// which the user holds class rights in a year.

#include <QString>
#include <QStringList>

class TDM;

// The names (Code01Dict Value) of the grades the user holds class rights in, for the year.
QStringList UserGradeNames(TDM &session, int year);
// The trimmed class names of a grade the user holds rights on, for the year.
QStringList UserClassNames(TDM &session, int gradeCode, int year);
