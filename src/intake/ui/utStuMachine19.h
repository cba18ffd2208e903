#pragma once
// 思博优's collection window: 北京体适能's window with its own caption and product identifier;
// its records are split as maker code "13".

#include "utStuMachine13.h"

class TfmStuMachine19 final : public TfmStuMachine13 {
    Q_OBJECT

public:
    explicit TfmStuMachine19(TDM &session, QWidget *parent = nullptr);
};
