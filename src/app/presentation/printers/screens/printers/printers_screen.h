#pragma once

#include <QCoroTask>
#include <QWidget>
#include <memory>

#include "app/models/printer_model.h"

class MainDesktopCubit;
class PrintersCubit;
class PrinterCard;
class PrintersEmptyState;
class PrimaryButton;
class CustomScaffold;
class FlowLayout;
class QVBoxLayout;
struct ScreenDesc;

// The desktop shell's screen stack around a widget, or none outside a shell
// (the mobile layout), which is no error.
std::shared_ptr<MainDesktopCubit> tryReadMainDesktopCubit(const QWidget* context);
// Opens the add/edit screen, resetting the editor first unless editing.
void openAddPrinter(QWidget* context, bool editing = false);
// "Main printers", "Category printers" or "Product printers".
QString printerSpecifyLabel(const QString& specify);
// Saves the editor and leaves the add/edit screen when that worked.
QCoro::Task<> saveAndClosePrinterEditor(QWidget* context);
// The card texts of a saved printer.
QString printerCardTitle(const PrinterModel& printer);
QString printerPaperLabel(PrintSize size);

// The saved printers, with their cards, or the empty state.
class PrintersScreen : public QWidget {
    Q_OBJECT
public:
    explicit PrintersScreen(QWidget* parent = nullptr);
    CustomScaffold* scaffold() const { return scaffold_; }
    // The body shown now: cards and the add buttons of that layout.
    QList<PrinterCard*> cards() const;
    PrintersEmptyState* emptyState() const;
    PrimaryButton* addButton() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    void refresh();
    QWidget* buildDesktop();
    QWidget* buildMobile();
    void fillCards();

    std::shared_ptr<PrintersCubit> cubit_;
    CustomScaffold* scaffold_;
    QWidget* desktop_ = nullptr;
    QWidget* mobile_ = nullptr;
    class QLabel* headerTitle_ = nullptr;
    class QLabel* appBarTitle_ = nullptr;
    PrimaryButton* desktopAdd_ = nullptr;
    PrimaryButton* mobileAdd_ = nullptr;
    PrintersEmptyState* desktopEmpty_ = nullptr;
    PrintersEmptyState* mobileEmpty_ = nullptr;
    QWidget* desktopCards_ = nullptr;
    QWidget* mobileCards_ = nullptr;
    FlowLayout* flow_ = nullptr;
    QVBoxLayout* mobileColumn_ = nullptr;
    QList<PrinterCard*> desktopCardList_;
    QList<PrinterCard*> mobileCardList_;
    std::optional<QList<PrinterModel>> shown_;
};

// The desktop shell's builders for ScreenKind::printers and addPrinter.
QWidget* buildPrintersScreen(const ScreenDesc& desc);
QWidget* buildAddPrinterScreen(const ScreenDesc& desc);
