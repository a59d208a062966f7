#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QMargins>
#include <functional>
#include <optional>

#include "app/core/theme/text_style.h"

class QLabel;
class CustomInkWell;
class CustomTextFormField;
class PrimaryButton;
class SvgLabel;
class TextController;

struct MainScreenDesktopHeaderParams {
    QString title{};
    bool showBack = true;
    QMargins margin{};
    QList<QWidget*> actions{};
};

// Title bar of a screen inside the desktop shell. Its back arrow only asks:
// the screen decides what going back means (withShellBack in
// presentation/main/ui/open_screen.h pops the shell's screen stack, or the
// route of a screen shown as a page of its own).
class MainScreenDesktopHeader : public QWidget {
    Q_OBJECT
public:
    explicit MainScreenDesktopHeader(MainScreenDesktopHeaderParams params, QWidget* parent = nullptr);
    CustomInkWell* backArrow() const { return back_; }
    QLabel* title() const { return title_; }

signals:
    void backRequested();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QMargins margin_;
    CustomInkWell* back_ = nullptr;
    QLabel* title_;
};

struct SearchBarMainScreenDesktopParams {
    QString hint{};
    TextController* controller = nullptr;
    bool showFilter = false;
    std::function<void()> onFilter{};
    bool isFilterActive = false;
};

class SearchBarMainScreenDesktop : public QWidget {
    Q_OBJECT
public:
    explicit SearchBarMainScreenDesktop(SearchBarMainScreenDesktopParams params, QWidget* parent = nullptr);
    void setFilterActive(bool active);
    CustomTextFormField* field() const { return field_; }
    PrimaryButton* filterButton() const { return filter_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void restyleFilter();
    SearchBarMainScreenDesktopParams params_;
    CustomTextFormField* field_;
    PrimaryButton* filter_ = nullptr;
};

// Head of a document card in a mobile result list.
class InvoicesResultHeader : public QWidget {
    Q_OBJECT
public:
    InvoicesResultHeader(const QString& number, bool isUploaded, QWidget* trailing, QWidget* parent = nullptr);
    QLabel* statusPill() const { return pill_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    bool uploaded_;
    QLabel* pill_;
};

// An icon followed by a date.
class InvoiceDateItem : public QWidget {
    Q_OBJECT
public:
    InvoiceDateItem(const QString& date, const TextStyle& style, int iconSize, QWidget* parent = nullptr);
};

// An icon followed by a document number.
class InvoiceNumberItem : public QWidget {
    Q_OBJECT
public:
    InvoiceNumberItem(const QString& number, std::optional<TextStyle> style, int iconSize, QWidget* parent = nullptr);
};

struct MobileInvoiceActionButtonsParams {
    QString primaryText{};
    QString primaryIcon{};
    std::function<void()> onPrimary{};
    QString secondaryText{};
    QString secondaryIcon{};
    std::function<void()> onSecondary{};
};

// The two stacked buttons at the foot of a mobile document screen.
class MobileInvoiceActionButtons : public QFrame {
    Q_OBJECT
public:
    explicit MobileInvoiceActionButtons(MobileInvoiceActionButtonsParams params, QWidget* parent = nullptr);
    PrimaryButton* primary() const { return primary_; }
    PrimaryButton* secondary() const { return secondary_; }

private:
    PrimaryButton* primary_;
    PrimaryButton* secondary_;
};

struct OverviewItemParams {
    QString label{};
    QString value{};
    QString iconPath{};
    std::optional<QColor> iconColor{};
    bool isPrice = false;
};

// One label-and-value line of a mobile summary.
class OverviewItem : public QWidget {
    Q_OBJECT
public:
    explicit OverviewItem(OverviewItemParams params, QWidget* parent = nullptr);
    QWidget* valueWidget() const { return value_; }

private:
    QWidget* value_;
};
