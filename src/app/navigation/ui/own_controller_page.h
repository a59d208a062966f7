#pragma once

#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/core/utils/provider.h"

// A route page whose screen needs its own controller: it makes the
// controller, runs its start-up call, provides it to everything inside the
// page and closes it when the page goes.
template <typename C>
class OwnControllerPage : public QWidget {
public:
    OwnControllerPage(std::shared_ptr<C> controller, const std::function<void(C&)>& start,
                      const std::function<QWidget*(std::shared_ptr<C>)>& screen)
        : controller_(std::move(controller)) {
        setObjectName(QStringLiteral("ownControllerPage"));
        provide<C>(this, controller_);
        if (start) start(*controller_);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen(controller_));
    }
    ~OwnControllerPage() override { controller_->close(); }
    const std::shared_ptr<C>& controller() const { return controller_; }

private:
    std::shared_ptr<C> controller_;
};
