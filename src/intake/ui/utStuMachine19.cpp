// 思博优's collection window.
#include "utStuMachine19.h"

// The shared TfmStuMachine13 constructor supplies the buttons, the timer and maker code "13".
TfmStuMachine19::TfmStuMachine19(TDM &session, QWidget *parent)
    : TfmStuMachine13(session, QStringLiteral("北京思博优体育科技有限公司--学生数据采集"), QStringLiteral("C8D2B4E6-1F3A-4B7C-8E95-0A6D2F4B1919"),
                      parent)
{
}
