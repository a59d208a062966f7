#pragma once

#include <QWidget>
#include <optional>

// A loading placeholder: a rounded box swept by a light band.
struct ShimmerBoxParams {
    int height = 14;
    std::optional<int> width{};
    std::optional<double> borderRadius{};
};
class ShimmerBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 1500;
    explicit ShimmerBox(ShimmerBoxParams params, QWidget* parent = nullptr);
    double radius() const;
    // The sweep's phase in [0, 1) at a time in milliseconds.
    static double phaseAt(qint64 ms) { return double(ms % kPeriodMs) / kPeriodMs; }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    ShimmerBoxParams params_;
    int timer_ = 0;
    qint64 startMs_ = 0;
};
