#pragma once
// The first start on an empty home (no database, no quellary.ini): the window says where the
// school's data will live and offers to create the school there (name, type, year; no demo
// students), to choose a shared school folder once, or to go on to the login (a database of
// another installation).

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class TfmNewSchool final : public QDialog {
    Q_OBJECT

public:
    explicit TfmNewSchool(QWidget *parent = nullptr);

    // Asks for the shared school folder; empty when the user cancelled. Tests replace it; an
    // empty function restores the folder dialog.
    using TFolderHook = std::function<QString(QWidget *parent)>;
    static void SetFolderHook(TFolderHook hook);

    // Shows the window when the program's home is empty (IsEmptyHome); the login follows
    // whatever the user chose.
    static void AskWhenEmpty();

    QLineEdit *edSchool = nullptr;
    QComboBox *cbType = nullptr;
    QSpinBox *seYear = nullptr;

private:
    void CreateClick();
    void ChooseFolderClick();
    void ShowHome();

    QLabel *lbHome = nullptr;
};
