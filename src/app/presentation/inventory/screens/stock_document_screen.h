#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

class StockDocumentCubit;

// What the stock count and stock transfer screens share: the start panel
// with the stored list while no document is open, the open document's form
// otherwise, a spinner while the first load runs; rebuilt when that choice,
// the open document, the layout (desktop, phone) or the language changes,
// refreshed in place on any other state.
class StockDocumentScreen : public QWidget {
    Q_OBJECT
public:
    ~StockDocumentScreen() override;

protected:
    enum class Mode { loading, start, form };

    // `bodyName` names each built body.
    StockDocumentScreen(std::shared_ptr<StockDocumentCubit> cubit, QString bodyName, QWidget* parent);
    // Builds the first body; the derived screen calls it once its own parts
    // are set up, then starts its controller.
    void begin();
    const std::shared_ptr<StockDocumentCubit>& document() const { return document_; }

    // The phone layout's app bar title.
    virtual QString title() const = 0;
    // Called at each rebuild before its mode is taken (the old body is gone).
    virtual void aboutToRebuild() {}
    virtual QWidget* buildStartPanel() = 0;
    virtual void refreshStartPanel() = 0;
    virtual QWidget* buildForm() = 0;
    virtual void refreshForm() = 0;
    // After a resize that kept the layout.
    virtual void resized() {}

    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

    bool mobile_ = false;

private:
    Mode currentMode() const;
    void onChanged();
    void rebuild();

    std::shared_ptr<StockDocumentCubit> document_;
    QString bodyName_;
    QPointer<QWidget> body_;
    Mode mode_ = Mode::loading;
    std::optional<qint64> documentId_;
};
