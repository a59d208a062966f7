/*
 * Holds one kit element at a time under a dialog layer and a toast layer, and fits both layers to
 * the window on resize before passing the new size on.
 */
#include "kit_gallery/kit_host.h"

#include <QPointer>

#include "app/core/utils/layout_notifier.h"
#include "app/core/widgets/dialog_host.h"
#include "app/core/widgets/toast_layer.h"
#include "helper/layout_tests.h"

KitHost::KitHost(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("kitHost"));
    content_ = new QVBoxLayout(this);
    content_->setContentsMargins(0, 0, 0, 0);
    dialogs_ = new DialogHost(this);
    toasts_ = new ToastLayer(this);
    // The QPointer lets this source outlive the window: once the host is destroyed it answers 1920
    // by 1080.
    setLayoutWindowSizeSource([self = QPointer<KitHost>(this)] { return self ? self->size() : QSize(1920, 1080); });
}

KitHost::~KitHost() = default;

void KitHost::setElement(QWidget* element) {
    delete element_;
    element_ = element;
    content_->addWidget(element);
    element->show();
}

void KitHost::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (dialogs_->isVisible()) dialogs_->setGeometry(rect());
    toasts_->setGeometry(rect());
    LayoutNotifier::instance().windowResized(size());
}
