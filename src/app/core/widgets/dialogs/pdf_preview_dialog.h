#pragma once

#include <QBuffer>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class PdfPrinter;
class ShareService;
class AppPaths;
class QPdfDocument;
class QPdfView;
class QToolButton;
class SecondaryButton;

struct PdfPreviewDialogParams {
    QByteArray bytes{};
    // The print job's name and the stem of saved and shared file names.
    QString name{};
    bool showPrintButton = false;
    bool showShareButton = false;
};

// A finished PDF page by page, with print, download and share. Failures are
// logged and shown as an error toast; the dialog stays open.
class PdfPreviewDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPageWidth = 700;

    explicit PdfPreviewDialog(PdfPreviewDialogParams params, QWidget* parent = nullptr);
    ~PdfPreviewDialog() override;
    static QCoro::Task<> show(QString name, QByteArray bytes, bool showPrintButton = false,
                              bool showShareButton = false);

    QPdfDocument* document() const { return document_; }
    QPdfView* view() const { return view_; }
    QToolButton* closeButton() const { return close_; }
    QList<SecondaryButton*> buttons() const { return buttons_; }
    // The width one page is drawn at.
    int pageWidth() const;

    // The actions behind the buttons; none closes the dialog.
    static QCoro::Task<> handlePrint(QPointer<PdfPreviewDialog> self);
    static QCoro::Task<> handleSave(QPointer<PdfPreviewDialog> self);
    static QCoro::Task<> handleShare(QPointer<PdfPreviewDialog> self);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void placeCloseButton();
    void fitZoom();
    PdfPreviewDialogParams params_;
    QBuffer buffer_;
    QPdfDocument* document_;
    QPdfView* view_;
    QWidget* top_;
    QToolButton* close_;
    QList<SecondaryButton*> buttons_;
};

// The platform layers the dialog uses: the registered ones, else the system's.
std::shared_ptr<PdfPrinter> pdfPrinter();
std::shared_ptr<ShareService> shareService();
std::shared_ptr<AppPaths> appPaths();
