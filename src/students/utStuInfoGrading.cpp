// Scoring of a loaded student through the engine; kept in its own unit so that programs which
// only load and check students do not pull in the engine.

#include "utStuInfoClass.h"

#include "scoring/utStuGrade.h"

void TStuInfo::GradeAndSave()
{
    std::optional<TResultMatrix> result;
    {
        TStuGrade grade(Stu_ID);
        result = grade.Score(-1);
    }
    SaveGradeResult(Stu_ID, result);
}

void TStuInfo::GradeObjectAndSave(int code)
{
    std::optional<TResultMatrix> result;
    {
        TStuGrade grade(Stu_ID);
        result = grade.Score(code);
    }
    SaveObjectGradeResult(Stu_ID, result);
}
