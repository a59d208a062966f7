#pragma once

#include <QCoroTask>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/models/product_model.h"

class FieldOutline;
class QLineEdit;

// The product type-ahead of the sales, quotation and purchase forms. It only
// finds and offers products; what a choice does is the form's own.
class InvoiceProductSearchField : public QWidget {
    Q_OBJECT
public:
    using Search = std::function<QCoro::Task<QList<ProductModel>>(QString)>;
    static constexpr int kDebounceMs = 300;
    static constexpr int kMaxBoxHeight = 280;

    explicit InvoiceProductSearchField(Search search, QWidget* parent = nullptr);
    ~InvoiceProductSearchField() override;

    QLineEdit* lineEdit() const { return line_; }
    // None before the first answer.
    QListWidget* suggestionsBox() const { return box_; }
    // Name and SKU of each shown suggestion, as "name\nsku".
    QStringList suggestionLabels() const;
    const QList<ProductModel>& suggestions() const { return suggestions_; }
    // Searches at once for the current text, as the pause after typing does.
    void searchNow();
    // Picks the shown suggestion at `row`, as a click on it does.
    void pickSuggestion(int row);
    // Empties the field and gives the focus away: the forms call it once a
    // choice has been added.
    void clearAndUnfocus();

signals:
    void productChosen(const ProductModel& product);

protected:
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* e) override;

private:
    static QCoro::Task<> runSearch(QPointer<InvoiceProductSearchField> self, Search search, QString q,
                                   int generation);
    void showSuggestions(QList<ProductModel> products);
    void hideBox();
    void retranslate();

    Search search_;
    QList<ProductModel> suggestions_;
    int generation_ = 0;
    QTimer debounce_;
    FieldOutline* outline_;
    QLineEdit* line_;
    QPointer<QListWidget> box_;
};

// The usual choice of the forms: a product without variables is refused with
// a warning; a multivariate or many-variable product asks for its variable
// (dialog without counter on the desktop, bottom sheet on the phone) and goes
// to `addWithVariable`; any other goes to `add`. Completes with whether a line
// was asked for.
QCoro::Task<bool> chooseInvoiceProduct(QPointer<QWidget> context, ProductModel product, bool sheet,
                                       std::function<void(const ProductModel&)> add,
                                       std::function<void(const ProductModel&, const ProductVariableModel&)>
                                           addWithVariable);
