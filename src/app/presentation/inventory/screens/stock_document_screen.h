#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

#include "app/core/utils/provider.h"
#include "app/service_registry.h"

class CustomTextFormField;
class LinesCardView;
class LinesModel;
class StockDocumentCubit;
class WidgetSlot;

// What the open document's forms of a count and a transfer share: the head
// and the entry card in slots refreshed in place, the product search, and
// the document's lines as painted cards with a hint while there are none.
class StockDocumentForm : public QWidget {
    Q_OBJECT
public:
    CustomTextFormField* searchField() const { return search_; }

protected:
    StockDocumentForm(bool mobile, QWidget* parent);
    // Shows the lines or, with `count` 0, the hint; a list changed without a
    // notice (none is known) still shows right.
    void refreshLines(qsizetype count);

    bool mobile_;
    // Made here, placed by the form's layout.
    WidgetSlot* const header_;
    WidgetSlot* const card_;
    CustomTextFormField* search_ = nullptr;
    LinesModel* linesModel_ = nullptr;
    LinesCardView* linesView_ = nullptr;
    QWidget* noLines_ = nullptr;
};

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
    // The open document's form of the current body; null in the other modes.
    QWidget* formWidget() const { return form_; }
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
    QPointer<QWidget> form_;
    Mode mode_ = Mode::loading;
    std::optional<qint64> documentId_;
};

// A stock document screen over its controller (`Cubit`) and its open
// document's form (`Form`, made of the controller and the layout and
// refreshed in place). Without a controller given, the registry's.
template <typename Cubit, typename Form>
class StockDocumentScreenOf : public StockDocumentScreen {
public:
    const std::shared_ptr<Cubit>& cubit() const { return cubit_; }
    // Null while no document is open.
    Form* form() const { return static_cast<Form*>(formWidget()); }

protected:
    StockDocumentScreenOf(std::shared_ptr<Cubit> cubit, QString bodyName, QWidget* parent)
        : StockDocumentScreen(cubit ? std::move(cubit) : getIt().get<Cubit>(), std::move(bodyName), parent),
          cubit_(std::static_pointer_cast<Cubit>(document())) {
        provide<Cubit>(this, cubit_);
    }

    QWidget* buildForm() override { return new Form(cubit_, mobile_); }
    void refreshForm() override {
        if (Form* shown = form()) shown->refresh();
    }

    std::shared_ptr<Cubit> cubit_;
};
