// Scoring of a loaded student through the engine; kept in its own unit so that programs which
// only load and check students do not pull in the engine.

#include "utStuInfoClass.h"

#include "scoring/utStuGrade.h"

TStuGrade TStuInfo::Engine() const
{
    return TStuGrade(FSession, Stu_ID, Class_ID, Sex, Values, StoredResults());
}

void TStuInfo::GradeAndSave()
{
    // Scoring every item rescores or resets every result but those it keeps: the stored ones are
    // read only when there are such.
    const TStuGrade engine = FullScoringKeepsStoredResults()
                                 ? Engine()
                                 : TStuGrade(FSession, Stu_ID, Class_ID, Sex, Values, TResultSet());
    SaveGradeResult(FSession, Stu_ID, TStuGrade(engine).Score(-1));
}

void TStuInfo::GradeObjectAndSave(int code)
{
    SaveObjectGradeResult(FSession, Stu_ID, Engine().Score(code));
}
