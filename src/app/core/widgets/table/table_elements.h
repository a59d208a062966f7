#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QVariant>
#include <functional>
#include <optional>

#include "app/core/enums/enums.h"
#include "app/core/widgets/choice_elements.h"
#include "helper/num.h"

class QLabel;
class QMenu;
class QToolButton;

// The icon of each row action in the actions menu.
QString actionTableIcon(ActionTable action);
// The upload-status pill of rows and result headers; the text follows the
// language only where the owner retranslates it.
QLabel* uploadStatusPill(bool uploaded, const QString& padding);

struct HeadTableParams {
    QStringList titles{};
    bool showIndex = false;
    int indexWidth = 50;
    bool showStatus = false;
    bool showActions = false;
};

// The dark header bar above a table's rows.
class HeadTable : public QFrame {
    Q_OBJECT
public:
    explicit HeadTable(HeadTableParams params, QWidget* parent = nullptr);
    QWidget* indexCell() const { return index_; }
    QLabel* statusTitle() const { return status_; }
    QWidget* actionsCell() const { return actions_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    QWidget* index_ = nullptr;
    QLabel* status_ = nullptr;
    QWidget* actions_ = nullptr;
};

// One cell of a row.
struct RowTableItem {
    QString text{};
    bool isCopyable = false;
    bool isPrice = false;
    std::optional<QList<DropItem>> dropItems{};
    std::function<void(std::optional<DropItem>)> onDropChanged{};
    std::function<void(Num)> onNumberChanged{};
};

// The row's actions menu behind a "more" button.
class BuildActionsCell : public QWidget {
    Q_OBJECT
public:
    BuildActionsCell(QList<ActionTable> actions, std::function<void(ActionTable)> onSelected,
                     QWidget* parent = nullptr);
    QToolButton* trigger() const { return trigger_; }
    QMenu* menu() const { return menu_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    QToolButton* trigger_;
    QMenu* menu_;
};

struct RowTableParams {
    QVariant leading{};  // invalid: no leading cell
    std::optional<QColor> backgroundColor{};
    std::optional<bool> isUploaded{};
    QList<RowTableItem> cells{};
    std::optional<QList<ActionTable>> actions{};
    bool showDelete = false;
    std::function<void(ActionTable)> onAction{};
    std::function<void()> onDelete{};
};

// One table row: fixed cells of 46, 120 and 50 px, equal shares for the rest.
class RowTable : public QWidget {
    Q_OBJECT
public:
    explicit RowTable(RowTableParams params, QWidget* parent = nullptr);
    QWidget* leadingCell() const { return leading_; }
    QFrame* box() const { return box_; }
    QLabel* statusPill() const { return status_; }
    BuildActionsCell* actionsCell() const { return actions_; }
    QWidget* deleteIcon() const { return delete_; }
    QList<QWidget*> cellWidgets() const { return cells_; }
    int topMargin() const;

    static QString leadingText(const QVariant& leading);
    static bool leadingIsZero(const QVariant& leading);

protected:
    void changeEvent(QEvent* e) override;

private:
    QWidget* buildCell(const RowTableItem& item);
    QWidget* buildStaticContent(const RowTableItem& item);
    QWidget* buildTextFormField(const RowTableItem& item);
    void retranslate();
    RowTableParams params_;
    QFrame* box_;
    QWidget* leading_ = nullptr;
    QLabel* status_ = nullptr;
    BuildActionsCell* actions_ = nullptr;
    QWidget* delete_ = nullptr;
    QList<QWidget*> cells_;
};

struct CustomPaginationParams {
    int currentPage = 1;
    int totalPages = 0;
    int totalItems = 0;
    std::function<void(int)> onPageChanged{};
};

// Item count and page buttons, always laid out right to left.
class CustomPagination : public QFrame {
    Q_OBJECT
public:
    explicit CustomPagination(CustomPaginationParams params, QWidget* parent = nullptr);
    void setParams(CustomPaginationParams params);
    QLabel* totals() const { return totals_; }
    QToolButton* previous() const { return prev_; }
    QToolButton* next() const { return next_; }
    QList<QToolButton*> numbers() const { return numbers_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void paintArrows();
    CustomPaginationParams params_;
    QLabel* totals_;
    QToolButton* prev_ = nullptr;
    QToolButton* next_ = nullptr;
    QWidget* numbersBox_;
    QList<QToolButton*> numbers_;
};
