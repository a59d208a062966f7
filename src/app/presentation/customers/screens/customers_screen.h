#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/models/client_model.h"

class CustomersCubit;
class CustomScaffold;
class PrimaryButton;
class RowTable;
class QVBoxLayout;

// The stored customers as a table: add, show, edit and delete. Desktop only;
// the mobile layout shows the scaffold's placeholder.
class CustomersScreen : public QWidget {
    Q_OBJECT
public:
    // Without a controller it takes a new one from the registry.
    explicit CustomersScreen(std::shared_ptr<CustomersCubit> cubit = nullptr, QWidget* parent = nullptr);
    ~CustomersScreen() override;

    const std::shared_ptr<CustomersCubit>& controller() const { return cubit_; }
    PrimaryButton* addButton() const { return add_; }
    QList<RowTable*> rows() const;
    CustomScaffold* scaffold() const { return scaffold_; }

    void openAdd();
    void openDetails(const ClientModel& customer);
    void openEditor(const ClientModel& customer);
    void confirmDelete(const ClientModel& customer);

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    void rebuildRows();

    std::shared_ptr<CustomersCubit> cubit_;
    CustomScaffold* scaffold_ = nullptr;
    QPointer<QWidget> desktop_;
    PrimaryButton* add_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QPointer<QWidget> rowsBox_;
};
