#pragma once

#include <QWidget>

class QLabel;

// The first page: the logo and the product name while the entry flow decides
// where the program goes.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QLabel* name_ = nullptr;
};
