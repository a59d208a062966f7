/*
 * Keeps a single body widget in a column without margins and replaces it whole when it no longer
 * fits. The shape string, the mobile flag and the language decide that: onChanged compares the
 * shape, the event handlers the other two. Resize and language events do nothing until a first
 * body exists.
 */
#include "app/presentation/returns_common/screens/return_screen_frame.h"

#include <QEvent>
#include <QVBoxLayout>

#include "helper/layout_tests.h"

ReturnScreenFrame::ReturnScreenFrame(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void ReturnScreenFrame::onChanged() {
    if (shape() != shape_) rebuild();
}

void ReturnScreenFrame::rebuild() {
    if (body_) {
        // Out of the tree at once; deleted later because the control that
        // caused the redraw may still be running its own signal.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    mobile_ = isMobileView();
    // Stored before buildBody runs, so an onChanged during the build with the same shape does not
    // start a second rebuild.
    shape_ = shape();
    QWidget* body = buildBody();
    body->setParent(this);
    layout()->addWidget(body);
    body_ = body;
}

void ReturnScreenFrame::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (body_ && isMobileView() != mobile_) rebuild();
}

void ReturnScreenFrame::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange && body_) rebuild();
}

// The widget comes back without a parent, so the caller must place it.
QWidget* returnScreenColumn(QVBoxLayout** layout, QMargins margins, int spacing) {
    auto* w = new QWidget;
    *layout = new QVBoxLayout(w);
    (*layout)->setContentsMargins(margins);
    (*layout)->setSpacing(spacing);
    return w;
}

QWidget* returnScreenBody(const QString& name, QVBoxLayout** col) {
    auto* body = new QWidget;
    body->setObjectName(name);
    *col = new QVBoxLayout(body);
    (*col)->setContentsMargins(0, 0, 0, 0);
    (*col)->setSpacing(0);
    return body;
}
