#pragma once

#include <QWidget>

class QLabel;

// One numbered step of the wizard: "N. title", its content 12 below and,
// when asked, a divider with 20 above and below.
class AddPrinterStepSection : public QWidget {
    Q_OBJECT
public:
    AddPrinterStepSection(int step, QWidget* content, bool divider, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QLabel* title() const { return title_; }

private:
    int step_;
    QLabel* title_;
};
