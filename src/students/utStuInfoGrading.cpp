// Scoring of a loaded student through the engine; kept in its own unit so that programs which
// only load and check students do not pull in the engine.

#include "utStuInfoClass.h"

#include "scoring/utStuGrade.h"

TStuGrade TStuInfo::Engine() const
{
    return TStuGrade(FSession, Stu_ID, Class_ID, Sex, Values, Results);
}

void TStuInfo::GradeAndSave()
{
    SaveGradeResult(FSession, Stu_ID, Engine().Score(-1));
}

void TStuInfo::GradeObjectAndSave(int code)
{
    SaveObjectGradeResult(FSession, Stu_ID, Engine().Score(code));
}
