#pragma once

#include <QVBoxLayout>
#include <QWidget>

class DialogHost;
class ToastLayer;

// A window that stands in for the application root around kit elements: it
// is the layout size source, reports its resizes to the layout notifier and
// carries the dialog and toast layers.
class KitHost : public QWidget {
    Q_OBJECT
public:
    explicit KitHost(QWidget* parent = nullptr);
    ~KitHost() override;
    QVBoxLayout* content() const { return content_; }
    DialogHost* dialogs() const { return dialogs_; }
    ToastLayer* toasts() const { return toasts_; }
    // Puts one element in the window (replacing the last one) and shows it.
    void setElement(QWidget* element);
    QWidget* element() const { return element_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QVBoxLayout* content_;
    DialogHost* dialogs_;
    ToastLayer* toasts_;
    QWidget* element_ = nullptr;
};
