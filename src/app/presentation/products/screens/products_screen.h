#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class ProductsCubit;
class TextController;
class QScrollArea;

// The list body of either layout, redrawn at every state of the controller.
class ProductsListContent : public QWidget {
    Q_OBJECT
public:
    ProductsListContent(bool mobile, std::shared_ptr<ProductsCubit> cubit, TextController* search,
                        QWidget* parent = nullptr);
    void redraw();
    QScrollArea* scrollArea() const { return area_; }

signals:
    void openDetails(qint64 productId);
    void openForm(std::optional<qint64> productId);

private:
    QWidget* desktopRows();
    QWidget* mobileTiles();
    bool mobile_;
    std::shared_ptr<ProductsCubit> cubit_;
    TextController* search_;
    QScrollArea* area_ = nullptr;
    QWidget* holder_ = nullptr;
};

// The local catalogue: search, pages, details and the online form.
class ProductsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProductsScreen(std::shared_ptr<ProductsCubit> cubit = nullptr,
                            QWidget* parent = nullptr);
    ~ProductsScreen() override;
    const std::shared_ptr<ProductsCubit>& cubit() const { return cubit_; }
    ProductsListContent* content() const { return content_; }

    QCoro::Task<> openForm(std::optional<qint64> productId);
    QCoro::Task<> openDetails(qint64 productId);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    std::shared_ptr<ProductsCubit> cubit_;
    TextController* search_;
    QPointer<QWidget> body_;
    ProductsListContent* content_ = nullptr;
    bool mobile_ = false;
};

// The price cell of a list row: the range for a multivariate product, else
// the single price, in the plain text form of the number.
class ProductListItemModel;
QString productListPriceText(const ProductListItemModel& item);
