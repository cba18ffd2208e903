#pragma once
// The import setup window "项目导入": template, range, the items of an item import, and the
// workbook; it turns the choices into the import's parameters.

#include "core/ui/utEditBase.h"
#include "intake/utStuImport.h"

class TDM;

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfmObjectImportSetup final : public TfmEditBase {
    Q_OBJECT

    TDM &FSession;

public:
    TfmObjectImportSetup(TDM &session, QWidget *parent = nullptr);

    // The parameters chosen; valid after the window closed with OK.
    const TImportParams &Params() const { return FParams; }
    // The file dialog's answer; tests replace it.
    std::function<QString(QWidget *)> ChooseFile;

    QLabel *lblSteps;
    QRadioButton *rbTemplate0, *rbTemplate1, *rbTemplate2, *rbTemplate3;
    QRadioButton *rbRange1, *rbRange2, *rbRange3;
    QCheckBox *chbSG, *chbHeft, *chbFei, *chObj5, *chObj7, *chObj18, *chObj12, *chObj9, *chObj6, *chObj14_12,
        *chObj11_10;
    QLineEdit *edtFileName;
    QPushButton *btnBrowse;

protected:
    void btnOKClick() override;
    void showEvent(QShowEvent *event) override;

private:
    void UpdateEnabled();
    void Browse();
    int TemplateKind() const;
    int Range() const;
    // The item keys of the ticked boxes, in the boxes' order.
    QStringList TickedKeys() const;

    TImportParams FParams;
};

// The import driver of the main window's entries "数据导入", "学生基本信息" and "选择项目导入":
// the setup window, for a workbook read by its headings the preview, then the run with the
// hourglass cursor and the closing messages. True when an import ran (the main window then
// refreshes its tree and list).
bool RunExcelImport(TDM &session, QWidget *parent);
// The entry that saves an empty import template where the user chooses.
void SaveImportTemplate(QWidget *parent, int templateKind);
