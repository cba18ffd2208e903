#pragma once
// The main window. For now an empty window with the caption of the edition; the grade and class
// tree, the student list and the entries come with the main window's own work.

#include <QMainWindow>

class TfmMain final : public QMainWindow {
    Q_OBJECT

public:
    explicit TfmMain(const QString &caption, QWidget *parent = nullptr);
    ~TfmMain() override;
};
