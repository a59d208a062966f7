#pragma once

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/core/utils/toasts.h"

class QLabel;

// The toast box width for a window: the window width less 24 on the mobile
// layout, else a quarter of it.
int toastWidthFor(QSize window);

// The window's toast layer: one toast or snack bar at a time at the bottom
// end of the window, gone after 4 s or at once when replaced. An error or a
// warning (a red snack bar too) is never replaced by a success or a snack bar
// of another colour before its time is up: that one waits, the newest of
// them shown once the error's time ends.
class ToastLayer : public QWidget {
    Q_OBJECT
public:
    explicit ToastLayer(QWidget* window);
    ~ToastLayer() override;

    void showToast(ToastKind kind, const QString& text);
    // A floating bar, danger red unless another colour is given.
    void showSnackBar(const QString& text, std::optional<QColor> background = std::nullopt);

    QWidget* current() const { return current_; }
    // How long a toast stays, 4 s unless changed.
    int displayDuration() const { return timer_.interval(); }
    void setDisplayDuration(int ms) { timer_.setInterval(ms); }
    static ToastLayer* instance();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void present(QWidget* box);
    void replaceWith(QWidget* box);

    QPointer<QWidget> current_;
    QPointer<QWidget> waiting_;
    QTimer timer_;
};

void showCustomSnackBar(const QString& text, std::optional<QColor> background = std::nullopt);
