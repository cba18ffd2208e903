#pragma once
// "加分表数据导入": replaces the bonus table from the standard's bonus workbook, chosen with a
// file dialog. Reached only from a menu entry the administrator sees.

#include "core/ui/utEditBase.h"

#include <functional>

class TDM;

class QLineEdit;
class QPushButton;

class TfmAddNumImport final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmAddNumImport(TDM &session, QWidget *parent = nullptr);

    // The file dialog's answer; tests replace it.
    std::function<QString(QWidget *)> ChooseFile;

    QLineEdit *edtFileName;
    QPushButton *btnBrowse;
    QPushButton *Button2;

private:
    void Browse();
    void Go();
};

// The main window's entry "加分标准导入".
void RunAddNumImport(TDM &session, QWidget *parent);
