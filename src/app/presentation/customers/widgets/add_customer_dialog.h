#pragma once

#include <functional>

#include "app/models/client_model.h"

class QWidget;

// The desktop form for a new customer (individual or company). It stores
// nothing itself: a valid form hands the filled record to whoever opened it.
class AddCustomerDialog {
public:
    using OnSaved = std::function<void(const ClientModel&)>;
    // Opens the dialog over the context's window; a tap outside or the close
    // icon closes it without calling onSaved.
    static void show(QWidget* context, OnSaved onSaved);
};
