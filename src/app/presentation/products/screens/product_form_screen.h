#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class ProductFormCubit;
class TextController;
class PrimaryButton;

// Creates (no id) or edits a product in the cloud. Owns its controller and
// starts loading at once; closes itself when the controller reports success.
class ProductFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProductFormScreen(std::optional<qint64> productId,
                               std::shared_ptr<ProductFormCubit> cubit = nullptr,
                               QWidget* parent = nullptr);
    ~ProductFormScreen() override;

    const std::shared_ptr<ProductFormCubit>& cubit() const { return cubit_; }
    PrimaryButton* saveButton() const { return save_; }
    // Draws the form anew from the controller.
    void redraw();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void onChanged();
    void leave();
    QWidget* buildForm(bool compact);

    std::optional<qint64> productId_;
    std::shared_ptr<ProductFormCubit> cubit_;
    QPointer<QWidget> body_;
    PrimaryButton* save_ = nullptr;
    bool mobile_ = false;
    bool filled_ = false;
    bool left_ = false;
    // Set while a field hands its own edit to the controller: the field is
    // up to date and must keep its focus, so the form is not drawn anew.
    bool typing_ = false;
    TextController* nameAr_;
    TextController* nameEn_;
    TextController* sku_;
    TextController* barcode_;
    TextController* description_;

    friend class ProductFormDraw;
};
