#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class CustomTextFormField;
class PrimaryButton;
class QLabel;
class TextController;

// The picture at the top of every entry form.
QLabel* authLogo(int size = 110);

// The activity-code field: digits only, shown grouped as 123-456-789.
class ActivityCodeTextField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 11;
    explicit ActivityCodeTextField(TextController* controller, QWidget* parent = nullptr);
    CustomTextFormField* field() const { return field_; }
    // Groups the digits of `text` by three, dashes between.
    static QString formatted(const QString& text);

private:
    void _formatText();
    TextController* controller_;
    CustomTextFormField* field_;
};

// An approval status: an optional icon on its circle, title, description,
// numbered hints and one full-width button.
class DeviceSetupStatusBody : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::optional<QString> iconPath{};
        QColor iconColor{};
        QColor circleColor{};
        QString title{};
        QString description{};
        QStringList hints{};
        QString buttonText{};
        std::function<void()> onPressed{};
        bool isLoading = false;
    };
    explicit DeviceSetupStatusBody(Params params, QWidget* parent = nullptr);
    static DeviceSetupStatusBody* pending(bool isLoading, std::function<void()> onRefresh);
    static DeviceSetupStatusBody* rejected(std::function<void()> onReset);

    PrimaryButton* button() const { return button_; }
    const Params& params() const { return params_; }

private:
    Params params_;
    PrimaryButton* button_;
};

namespace AuthDialogs {
// The tenant has no free device: both buttons only close the dialog.
void maxRegisterDevice(const QWidget* context);
}  // namespace AuthDialogs
