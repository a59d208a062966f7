#include "app/core/widgets/dialog_host.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoroSignal>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace {
QPointer<DialogHost> g_host;

bool isInside(const QObject* o, const QWidget* container) {
    for (auto* w = qobject_cast<const QWidget*>(o); w; w = w->parentWidget())
        if (w == container) return true;
    return false;
}
}  // namespace

DialogHost::DialogHost(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dialogHost"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    g_host = this;
    qApp->installEventFilter(this);
}

DialogHost::~DialogHost() {
    qApp->removeEventFilter(this);
    // The window goes with the host: no keyboard to hand back.
    leaving_ = true;
    while (!dialogs_.isEmpty()) closeTop();
}

DialogHost* DialogHost::instance() { return g_host; }

QWidget* DialogHost::topPanel() const { return dialogs_.isEmpty() ? nullptr : dialogs_.last().panel; }

QWidget* DialogHost::keysHolderFor(const QWidget* opener) const {
    QWidget* held = window()->focusWidget();
    if (!opener || (held && (held == opener || opener->isAncestorOf(held)))) return held;
    // A keypad cell or a read-only box may open the dialog before (or
    // without) taking the keys, which then still sit in the field used before
    // it: the field opened from is the one a click on it focuses (a table for
    // its cells). Anything further up is no field of its own.
    auto* field = const_cast<QWidget*>(opener);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field->parentWidget());
        area && area->viewport() == field)
        field = area;
    return field->isEnabled() && (field->focusPolicy() & Qt::ClickFocus) ? field : held;
}

QCoro::Task<std::optional<QVariant>> DialogHost::show(QWidget* panel, bool dismissible,
                                                      const QWidget* opener) {
    auto completion = std::make_shared<Completion>();
    QPointer<QWidget> before = keysHolderFor(opener);
    panel->setParent(this);
    dialogs_.append(Entry{panel, completion, dismissible, before});
    if (parentWidget()) setGeometry(parentWidget()->rect());
    QWidget::show();
    raise();
    for (const auto& e : dialogs_)
        if (e.panel) e.panel->setVisible(e.panel == panel);
    layoutTop();
    panel->show();
    panel->setFocus();
    co_return co_await awaitCompletion(std::move(completion));
}

void DialogHost::closeTop(std::optional<QVariant> result) {
    if (dialogs_.isEmpty()) return;
    closeAt(dialogs_.size() - 1, std::move(result));
}

bool DialogHost::close(QWidget* panel, std::optional<QVariant> result) {
    if (!panel) return false;
    for (qsizetype i = dialogs_.size() - 1; i >= 0; --i) {
        if (dialogs_[i].panel == panel) {
            closeAt(i, std::move(result));
            return true;
        }
    }
    return false;
}

bool DialogHost::dismissTop() {
    if (dialogs_.isEmpty() || !dialogs_.last().dismissible) return false;
    closeTop();
    return true;
}

void DialogHost::closeAt(qsizetype index, std::optional<QVariant> result) {
    Entry e = dialogs_.takeAt(index);
    if (index < dialogs_.size()) {
        // One below the top went: the top stays as it is.
        if (e.panel) e.panel->deleteLater(), e.panel->hide();
        e.completion->complete(std::move(result));
        return;
    }
    if (!dialogs_.isEmpty() && dialogs_.last().panel) {
        dialogs_.last().panel->show();
        layoutTop();
    }
    // Before the panel hides: a hidden focus holder hands the keyboard on
    // along the tab order, which wraps to the window's first field.
    returnFocus(e.focusBefore);
    if (e.panel) e.panel->deleteLater(), e.panel->hide();
    if (dialogs_.isEmpty()) hide();
    e.completion->complete(std::move(result));
}

void DialogHost::setFocusAfterClose(QWidget* w) {
    if (!dialogs_.isEmpty()) dialogs_.first().focusBefore = w;
}

void DialogHost::returnFocus(QWidget* before) {
    if (leaving_) return;
    if (before && before->isVisible() && before->isEnabled() && before->window() == window() &&
        (dialogs_.isEmpty() ? !isInside(before, this) : isInside(before, topPanel()))) {
        before->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Its holder went with the dialog's work: the shell hands the keyboard to
    // the page below by the page's own rule.
    if (!dialogs_.isEmpty() && topPanel()) topPanel()->setFocus(Qt::OtherFocusReason);
}

void DialogHost::layoutTop() {
    QWidget* panel = topPanel();
    if (!panel) return;
    QSize size = panel->sizeHint().boundedTo(this->size());
    if (panel->minimumWidth() > 0) size.setWidth(std::max(size.width(), panel->minimumWidth()));
    if (panel->maximumHeight() < QWIDGETSIZE_MAX) size.setHeight(std::min(size.height(), panel->maximumHeight()));
    panel->resize(size);
    panel->move((width() - size.width()) / 2, (height() - size.height()) / 2);
}

void DialogHost::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(255 * 0.54)));
}

void DialogHost::mousePressEvent(QMouseEvent* e) {
    // A tap on the barrier (not on the panel) closes the top dialog.
    if (!topPanel() || !topPanel()->geometry().contains(e->position().toPoint())) dismissTop();
}

void DialogHost::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        dismissTop();
        return;
    }
    QWidget::keyPressEvent(e);
}

void DialogHost::resizeEvent(QResizeEvent*) { layoutTop(); }

bool DialogHost::eventFilter(QObject* watched, QEvent* event) {
    if (dialogs_.isEmpty()) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Shortcut:
        // Swallow input meant for the page behind the dialogs.
        if (watched->isWidgetType() && !isInside(watched, this)) {
            if (event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                dismissTop();
            return true;
        }
        return false;
    default:
        return false;
    }
}

namespace {

// A white panel with radius 16 whose content is clipped to the rounded shape.
class RoundedFrame : public QFrame {
protected:
    void resizeEvent(QResizeEvent* e) override {
        QFrame::resizeEvent(e);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

QFrame* roundedFrame(const QString& name) {
    auto* frame = new RoundedFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-radius: 16px; }").arg(name));
    return frame;
}

QCoro::Task<std::optional<QVariant>> showOnHost(QWidget* panel, const QWidget* opener = nullptr) {
    DialogHost* host = DialogHost::instance();
    if (!host) {
        delete panel;
        co_return std::nullopt;
    }
    co_return co_await host->show(panel, true, opener);
}

}  // namespace

QCoro::Task<std::optional<QVariant>> showCustomAlertDialog(QWidget* content,
                                                           const QWidget* opener) {
    auto* frame = roundedFrame(QStringLiteral("alertDialog"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(content);
    // Content that takes the keys itself (the number keypad) has them while
    // it is open, not the frame around it.
    if (content->focusPolicy() & Qt::TabFocus) frame->setFocusProxy(content);
    co_return co_await showOnHost(frame, opener);
}

QCoro::Task<std::optional<QVariant>> showListDialog(QList<QWidget*> items) {
    auto* frame = roundedFrame(QStringLiteral("listDialog"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* item : items) listLayout->addWidget(item);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("listDialogScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    layout->addWidget(scroll);

    const QWidget* window = DialogHost::instance() ? DialogHost::instance()->parentWidget() : nullptr;
    const QSize area = window ? window->size() : QSize(800, 600);
    const int width = area.width() / 2;
    const int maxHeight = static_cast<int>(area.height() * 0.7);
    const int contentHeight = list->sizeHint().height() + 48;
    frame->setFixedWidth(width);
    frame->setFixedHeight(std::min(contentHeight, maxHeight));
    co_return co_await showOnHost(frame);
}

QCoro::Task<std::optional<QVariant>> customDialog(QWidget* content, std::optional<double> width) {
    auto* frame = roundedFrame(QStringLiteral("customDialog"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    if (width) {
        const QWidget* window =
            DialogHost::instance() ? DialogHost::instance()->parentWidget() : nullptr;
        if (window) frame->setFixedWidth(static_cast<int>(window->width() * *width));
    }
    co_return co_await showOnHost(frame);
}
