/*
 * Declares the widget that steps through the introduction: page_ is its state, the buttons change
 * it, and showPage redraws the child widgets from it.
 */
#pragma once

#include <QWidget>

class PrimaryButton;
class PrimaryButtonOutlined;
class QLabel;
class QHBoxLayout;

// Three pages that present the product; the last one opens device setup on
// top of this screen.
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    // getOnboardingItem repeats its last page from index 2 upwards, so a higher count also needs
    // new cases there.
    static constexpr int kPages = 3;
    explicit OnboardingScreen(QWidget* parent = nullptr);

    int currentPage() const { return page_; }
    PrimaryButton* nextButton() const { return next_; }
    PrimaryButtonOutlined* previousButton() const { return previous_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* pictureLabel() const { return picture_; }
    QString picturePath() const { return picturePath_; }

protected:
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void showPage();
    void goNext();
    int page_ = 0;
    QLabel* welcome_;
    QLabel* slogan_;
    QLabel* picture_;
    QLabel* title_;
    QLabel* description_;
    QWidget* indicator_;
    PrimaryButton* next_;
    PrimaryButtonOutlined* previous_;
    QString picturePath_;
    // The side showPage used last; at least 80 once the constructor has run.
    int pictureSide_ = 0;
};
