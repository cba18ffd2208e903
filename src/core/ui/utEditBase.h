#pragma once
// The frame most dialogs share: a picture band at the top (Panel1 with Picture), the working
// area (Panel2) where each dialog puts its own controls, and a button band at the bottom
// (Panel3) with btnOK "确定" and btnCancel "取消" at its right edge.

#include <QColor>
#include <QDialog>

#include <memory>

class QAbstractItemView;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Ui {
class TfmEditBase;
}

class TfmEditBase : public QDialog {
    Q_OBJECT

public:
    explicit TfmEditBase(QWidget *parent = nullptr);
    ~TfmEditBase() override;

    // Fixes the dialog's size (the frame's border does not resize).
    void SetDialogSize(int width, int height);

    // Puts a widget over the picture of the top band (a hint text, for instance).
    void AddToTopBand(QWidget *widget);
    // The layout of the working area.
    QVBoxLayout *WorkLayout() const;

    // Gives a list the frame's colours: selection, read-only cells, background.
    void ApplyListStyle(QAbstractItemView *view) const;

    QFrame *Panel1 = nullptr;
    QLabel *Picture = nullptr;
    QFrame *Panel2 = nullptr;
    QFrame *Panel3 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // The three colour styles of the lists of derived dialogs.
    QColor StyleSelection = QColor(0xC9, 0xDD, 0xF5);
    QColor StyleReadOnly = QColor(0xF2, 0xF2, 0xF2);
    QColor StyleBackground = QColor(0xFF, 0xFF, 0xFF);

protected Q_SLOTS:
    // btnOK: closes with OK unless a derived dialog does its own work.
    virtual void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void PaintBand();

    std::unique_ptr<Ui::TfmEditBase> ui;
    bool FCentred = false;
};
