/*
 * Declares the wizard screen, which keeps a desktop and a mobile body side by side and answers its
 * accessors from the one being shown.
 */
#pragma once

#include <QWidget>
#include <memory>

class AddPrinterStepSection;
class ConnectionTypeStep;
class CustomScaffold;
class MainScreenDesktopHeader;
class PaperSizeStep;
class PrimaryButton;
class PrinterDiscoveryStep;
class PrinterScopeStep;
class PrintersCubit;
class QLabel;

// The add/edit printer wizard: scope, connection, paper and discovery.
class AddPrinterScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddPrinterScreen(QWidget* parent = nullptr);
    CustomScaffold* scaffold() const { return scaffold_; }
    bool desktopShown() const;
    // Of the layout shown now.
    PrimaryButton* saveButton() const;
    PrimaryButton* testButton() const;
    PrinterScopeStep* scopeStep() const;
    ConnectionTypeStep* connectionStep() const;
    PaperSizeStep* paperStep() const;
    PrinterDiscoveryStep* discoveryStep() const;

protected:
    void changeEvent(QEvent* e) override;

private:
    // The widgets of one layout. The pointers do not own anything: the widgets belong to Qt's
    // parent tree once they are placed in the layouts. sections holds three entries on desktop and
    // four on mobile.
    struct Body {
        QWidget* widget = nullptr;
        PrimaryButton* save = nullptr;
        PrimaryButton* test = nullptr;
        PrinterScopeStep* scope = nullptr;
        ConnectionTypeStep* connection = nullptr;
        PaperSizeStep* paper = nullptr;
        PrinterDiscoveryStep* discovery = nullptr;
        QList<AddPrinterStepSection*> sections;
        // Set on desktop only; on mobile discovery is a numbered section with its own title.
        QLabel* discoveryTitle = nullptr;
    };
    Body buildBody(bool desktop);
    const Body& shown() const;
    void refresh();

    std::shared_ptr<PrintersCubit> cubit_;
    Body desktop_;
    Body mobile_;
    // Created while the desktop body is built.
    MainScreenDesktopHeader* header_ = nullptr;
    QLabel* appBarTitle_ = nullptr;
    CustomScaffold* scaffold_;
};
