/*
 * Declares a screen that edits the stored settings, with the card and the price section it is
 * composed of. The screen owns one scaffold with a desktop and a mobile host and fills the one
 * that suits the current layout. Its control pointers are replaced at each rebuild, so fetch them
 * through the accessors when needed and don't keep them. The price section writes its own settings
 * and reports a saved change through a callback, which the screen answers with a rebuild.
 */
#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/models/local_setting_model.h"
#include "app/models/price_type_model.h"

class QLabel;
class QVBoxLayout;
class CustomDropList;
class CustomRadioButtons;
class CustomScaffold;
class CustomTextFormField;
class PrimaryButton;
class SwitchButton;
class TextController;

// A white card whose header holds a round badge with an icon and a title.
class SettingsCard : public QFrame {
    Q_OBJECT
public:
    SettingsCard(const QString& icon, const QColor& badgeColor, const QColor& iconColor,
                 const QString& title, QWidget* content, QWidget* parent = nullptr);
    QLabel* title() const { return title_; }

private:
    QLabel* title_;
};

class MultiSelectDropListCore;

// The price mode and, in fixed mode, the price type every sale uses.
class PriceSettingsSection : public QWidget {
    Q_OBJECT
public:
    // `onChanged` runs after a successful write, not after loading or a failure; it may be empty.
    explicit PriceSettingsSection(std::function<void()> onChanged, QWidget* parent = nullptr);
    CustomRadioButtons* modeChoice() const { return mode_; }
    // Null in fixed mode.
    QWidget* variableNotice() const { return notice_; }
    // Null in variable mode.
    MultiSelectDropListCore* typeList() const { return list_; }
    // Empty until the price types have been loaded.
    const std::optional<PriceTypeModel>& selected() const { return selected_; }
    // Also true after a failed load, when the list has nothing to offer.
    bool loaded() const { return loaded_; }

private:
    void rebuild();
    void loadPriceTypes();
    void pickMode(int index);
    void pickType(const PriceTypeModel& type);

    std::function<void()> onChanged_;
    QList<PriceTypeModel> types_;
    std::optional<PriceTypeModel> selected_;
    bool loaded_ = false;
    QVBoxLayout* col_;
    CustomRadioButtons* mode_ = nullptr;
    QWidget* notice_ = nullptr;
    MultiSelectDropListCore* list_ = nullptr;
};

// The per-device settings: counter, supermarket view, selling method,
// language, price settings; reset, support and sign-out.
class SettingScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingScreen(QWidget* parent = nullptr);

    CustomScaffold* scaffold() const { return scaffold_; }
    // The controls of the body on show.
    CustomTextFormField* counterStartField() const { return counterStart_; }
    CustomDropList* counterTypeList() const { return counterType_; }
    CustomDropList* paymentMethodList() const { return payment_; }
    SwitchButton* supermarketSwitch() const { return supermarket_; }
    CustomRadioButtons* languageChoice() const { return language_; }
    CustomRadioButtons* sellingMethodChoice() const { return selling_; }
    PriceSettingsSection* priceSection() const { return price_; }
    // Null in the mobile layout, which has no reset button.
    PrimaryButton* resetButton() const { return reset_; }
    PrimaryButton* requestSupportButton() const { return support_; }
    PrimaryButton* labelPrinterButton() const { return labelPrinter_; }
    PrimaryButton* logoutButton() const { return logout_; }
    // Writes still running.
    int pendingWrites() const { return pending_; }

protected:
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Replaces the body and with it the controls behind the accessors above.
    void rebuild();
    // This and makeGeneralControls() only fill the fields below; the build that calls them does
    // the placing.
    void makeCashierControls(std::optional<int> selectedType);
    void makeGeneralControls(const LocalSettingModel& s);
    QWidget* buildDesktop();
    QWidget* buildMobile();
    QWidget* logoutSection();
    QWidget* makeLabelPrinterButton();
    void updateControllers();
    void onCounterEdited(const QString& text);
    void store(LocalSettingModel::Changes changes);
    void reset();
    void logoutFromSettings();

    CustomScaffold* scaffold_;
    QVBoxLayout* desktopHost_;
    QVBoxLayout* mobileHost_;
    // Guarded, because an old body is deleted later by the event loop and the pointer must turn
    // null by itself.
    QPointer<QWidget> desktopBody_;
    QPointer<QWidget> mobileBody_;
    // A child of the screen, so the typed number outlives the bodies.
    TextController* counterText_;
    // The layout the current body was built for; resizeEvent() compares it with the present view.
    bool mobile_ = false;
    // Raised by store() and a confirmed reset, lowered when their callbacks run.
    int pending_ = 0;
    CustomTextFormField* counterStart_ = nullptr;
    CustomDropList* counterType_ = nullptr;
    CustomDropList* payment_ = nullptr;
    SwitchButton* supermarket_ = nullptr;
    CustomRadioButtons* language_ = nullptr;
    CustomRadioButtons* selling_ = nullptr;
    PriceSettingsSection* price_ = nullptr;
    PrimaryButton* reset_ = nullptr;
    PrimaryButton* support_ = nullptr;
    PrimaryButton* labelPrinter_ = nullptr;
    PrimaryButton* logout_ = nullptr;
};
