#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/core/widgets/buttons/primary_button.h"

class CustomPagination;
class CustomTextFormField;
class LinesModel;
class QMouseEvent;
class QVBoxLayout;
class StockDocumentCubit;

// The screen parts that the stock count and the stock transfer share.

// One stored document on the mobile layout: its title and status, lines of
// detail, its products count and, when it opens, a "view" link (named
// `viewName` when given). Without `onTap` it does nothing.
struct StoredDocumentCardParams {
    QString cardName;
    QString title;
    QWidget* status = nullptr;
    QStringList details;
    qint64 itemsCount = 0;
    std::function<void()> onTap;
    QString viewName;
};
class StoredDocumentCard : public QFrame {
    Q_OBJECT
public:
    explicit StoredDocumentCard(StoredDocumentCardParams params, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::function<void()> onTap_;
};

// The start panel's card: the illustration (above on a phone, beside on the
// desktop), the title and description, the fields and the start button,
// each field and the button at a fixed width on the desktop.
struct StartCardContent {
    QString icon;
    QString illustrationKey;
    QString title;
    QString description;
    QList<QWidget*> fields;
    PrimaryButton* start = nullptr;
};
void layOutStartCard(QWidget* card, const StartCardContent& content, bool mobile);
// The start button's look: tall, with the sessions icon, 240 wide on the desktop.
PrimaryButtonParams startButtonParams(const QString& text, bool mobile);

// The search over the open document's branch products; each keystroke asks
// the controller (`source` names the run in the log).
CustomTextFormField* productSearchField(const std::shared_ptr<StockDocumentCubit>& cubit, const QString& hint,
                                        const QString& key, const QString& source);
// The entry card of the selected variable; null while none is selected.
QWidget* selectedQuantityCard(const std::shared_ptr<StockDocumentCubit>& cubit, const QString& saveSource);
// A tile per product variable found, showing the document's quantity of it;
// a tap selects it. Returns how many were added.
int addProductTiles(QVBoxLayout* column, const std::shared_ptr<StockDocumentCubit>& cubit);
// Tells `model` of every change of the controller's lines.
void followLines(StockDocumentCubit* cubit, LinesModel* model);

// The page buttons of a stored list (keyed `key`).
CustomPagination* documentsPagination(qint64 page, qint64 pages, qint64 count, std::function<void(int)> onPage,
                                      const QString& key);
