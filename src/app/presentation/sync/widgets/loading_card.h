#pragma once

#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QLabel;
class CustomContainer;

// The circle beside a loading card's label: a turning loading icon while the
// work runs, a check mark drawn in once it is done.
class LoadingCardBadge : public QWidget {
    Q_OBJECT
public:
    explicit LoadingCardBadge(QWidget* parent = nullptr);
    void setRadius(int radius);
    void setTurn(double turn);
    double turn() const { return turn_; }
    // 0 hides the check; it is drawn in as the value goes to 1.
    void setCheck(double amount);
    double check() const { return check_; }
    QSize sizeHint() const override { return {2 * radius_, 2 * radius_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int radius_ = 24;
    double turn_ = 0;
    double check_ = 0;
};

// The progress of a long job: label, percentage and bar, with a turning icon
// until the progress reaches 1, then a check mark and the completion action.
class LoadingCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 2000;
    LoadingCard(double progress, QString label, std::function<void()> onComplete,
                QWidget* parent = nullptr);
    ~LoadingCard() override;

    // A rebuild with a new progress; an unchanged one changes nothing.
    void setProgress(double progress);
    void setLabel(const QString& label);
    void setOnComplete(std::function<void()> onComplete) { onComplete_ = std::move(onComplete); }
    double progress() const { return progress_; }
    // The whole percentage, rounded, with a trailing blank: "100% " at 0.999.
    QString percentText() const;
    bool isTurning() const;
    bool checkShown() const { return progress_ >= 1.0; }
    QLabel* labelWidget() const { return label_; }
    QLabel* percentLabel() const { return percent_; }
    LoadingCardBadge* badge() const { return badge_; }
    QVariantAnimation* rotation() const { return rotation_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void restyle();
    void applyProgress();
    double progress_;
    std::function<void()> onComplete_;
    CustomContainer* box_;
    LoadingCardBadge* badge_;
    QLabel* label_;
    QLabel* percent_;
    QWidget* bar_;
    QVariantAnimation* rotation_;
    QVariantAnimation* checkIn_;
};
