#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/models/cashier_invoice_model.h"
#include "app/models/session_model.h"

class PrimaryButton;
class SwitchButton;

// The two reports of a session, offered after its close and from the
// previous sessions: print on the cashier printers, share as one PDF or
// preview and save it.
class SessionClosePrintDialog : public QWidget {
    Q_OBJECT
public:
    SessionClosePrintDialog(QList<CashierInvoiceModel> orders, SessionModel session,
                            QWidget* parent = nullptr);
    // Opens the dialog and returns when it has closed.
    static QCoro::Task<> show(QWidget* screen, QList<CashierInvoiceModel> orders,
                              SessionModel session);
    // 440, or 90 % of the window width on the mobile layout.
    static int dialogWidth();

    SwitchButton* sessionReportSwitch() const { return sessionSwitch_; }
    SwitchButton* salesReportSwitch() const { return salesSwitch_; }
    PrimaryButton* printButton() const { return print_; }
    PrimaryButton* skipButton() const { return skip_; }
    PrimaryButton* downloadButton() const { return download_; }
    PrimaryButton* shareButton() const { return share_; }
    bool isBusy() const { return busy_; }
    bool includeSessionReport() const { return includeSession_; }
    bool includeSalesReport() const { return includeSales_; }

    // The actions behind the buttons; each holds the dialog weakly.
    static QCoro::Task<> handlePrint(QPointer<SessionClosePrintDialog> self);
    static QCoro::Task<> handleShare(QPointer<SessionClosePrintDialog> self);
    static QCoro::Task<> handleDownload(QPointer<SessionClosePrintDialog> self);

private:
    void setBusy(bool busy);
    void closeDialog();

    QList<CashierInvoiceModel> orders_;
    SessionModel session_;
    bool includeSession_ = true;
    bool includeSales_ = true;
    bool busy_ = false;
    SwitchButton* sessionSwitch_;
    SwitchButton* salesSwitch_;
    PrimaryButton* print_;
    PrimaryButton* skip_;
    PrimaryButton* download_;
    PrimaryButton* share_;
};
