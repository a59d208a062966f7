#pragma once

#include <QWidget>
#include <memory>

class CustomAppBar;
class CustomIcon;
class KitchenBody;
class KitchenCubit;
class QLabel;

// The kitchen display: a full page with its own controller, made from the
// registry and closed when the page goes.
class KitchenScreen : public QWidget {
    Q_OBJECT
public:
    explicit KitchenScreen(std::shared_ptr<KitchenCubit> cubit = nullptr,
                           QWidget* parent = nullptr);
    ~KitchenScreen() override;
    const std::shared_ptr<KitchenCubit>& cubit() const { return cubit_; }
    KitchenBody* body() const { return body_; }
    CustomIcon* refreshButton() const { return refresh_; }
    CustomAppBar* appBar() const { return appBar_; }
    // Shown while the main device cannot be reached.
    QLabel* banner() const { return banner_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void showConnection();
    std::shared_ptr<KitchenCubit> cubit_;
    QWidget* frame_ = nullptr;
    CustomAppBar* appBar_ = nullptr;
    CustomIcon* refresh_ = nullptr;
    QLabel* banner_ = nullptr;
    KitchenBody* body_ = nullptr;
};
