#pragma once
// The version hint window: a newer program exists; where to download it.

#include <QDialog>

class QLabel;
class QPushButton;

class TfmVersionUpdateHint final : public QDialog {
    Q_OBJECT

public:
    TfmVersionUpdateHint(const QString &current, const QString &newest, const QString &address,
                         QWidget *parent = nullptr);

    // Shows the window modally.
    static void Execute(const QString &current, const QString &newest, const QString &address);

private:
    void OpenAddress(const QString &link);

    QLabel *lbCurVerNo;
    QLabel *lbNewVerNo;
    QLabel *lbNewURL;
    QPushButton *btnClose;
    QString FAddress;
};
