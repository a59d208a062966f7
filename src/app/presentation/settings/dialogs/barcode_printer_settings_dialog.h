#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "app/models/label_pdf_test_settings.h"
#include "app/printing/hardware/printer_discovery_filter.h"

class QGridLayout;
class QLabel;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;
class TextController;
class CustomTextFormField;
class PrimaryButton;

// One selectable printer row: icon, title, detail, check mark when selected.
class PrinterDiscoveryTile : public QFrame {
    Q_OBJECT
public:
    PrinterDiscoveryTile(QString title, QString detail, bool selected,
                         std::function<void()> onTap, QWidget* parent = nullptr);
    QString title() const { return title_; }
    bool isSelected() const { return selected_; }
    // Moves to the other look over 160 ms.
    void setSelected(bool selected);
    // 0 is the plain look, 1 the selected one; in between while it changes.
    double lookProgress() const { return look_; }
    QVariantAnimation* lookAnimation() const { return lookAnimation_; }
    QWidget* checkMark() const { return check_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QString title_;
    bool selected_;
    double look_;
    std::function<void()> onTap_;
    QVariantAnimation* lookAnimation_;
    QWidget* check_;
};

// The label size, margins and USB label printer, stored 400 ms after the
// last edit and once more when the dialog closes.
class BarcodePrinterSettingsDialog : public QWidget {
    Q_OBJECT
public:
    explicit BarcodePrinterSettingsDialog(QWidget* parent = nullptr);
    ~BarcodePrinterSettingsDialog() override;
    static BarcodePrinterSettingsDialog* show(const QWidget* context);
    QSize sizeHint() const override;

    // The six fields: width, height, top, bottom, left, right.
    CustomTextFormField* field(int index) const { return fields_[index]; }
    QList<PrinterDiscoveryTile*> tiles() const;
    PrimaryButton* scanButton() const { return scan_; }
    PrimaryButton* cancelButton() const { return cancel_; }
    PrimaryButton* previewButton() const { return preview_; }
    PrimaryButton* printButton() const { return print_; }
    QString chosenPrinter() const { return printerName_; }
    bool isScanning() const { return scanning_; }

    std::optional<LabelPdfTestSettings> _readSettings(bool showErrors = true) const;
    void _scheduleSave();
    // Stores the fields when valid; none when they are not.
    void _saveSettings();
    // Cancels the pending save and runs it now, the first time only.
    void finalSave();
    void _scanUsbPrinters();
    void _selectUsbPrinter(const DiscoveredPrinterRow& row);
    void _preview();
    void _print();

    // Used by the detached tasks.
    void scanDone(QList<DiscoveredPrinterRow> rows);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

protected:
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void _buildUsbSection();
    void retranslate();
    void placeButtons();
    void relayoutHost();

    QList<TextController*> controllers_;
    QList<CustomTextFormField*> fields_;
    QString printerName_;
    std::optional<QString> vendorId_;
    std::optional<QString> productId_;
    QList<DiscoveredPrinterRow> found_;
    bool scanning_ = false;
    bool scanned_ = false;
    bool busy_ = false;
    bool closed_ = false;
    QTimer* saveTimer_;
    QVBoxLayout* usb_;
    QWidget* content_;
    QGridLayout* buttons_;
    bool stacked_ = false;
    QLabel* title_;
    QLabel* desc_;
    QLabel* margins_;
    QLabel* usbTitle_;
    PrimaryButton* scan_;
    PrimaryButton* cancel_;
    PrimaryButton* preview_;
    PrimaryButton* print_;
};

// Whole numbers without decimals (40), others as written (2.5).
QString _fmt(double value);
