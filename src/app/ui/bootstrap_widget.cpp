/*
 * Shows a loading page while the start-up steps are awaited in order, then the application root or
 * an error page. initialize starts runSteps detached; the first step that throws ends the
 * sequence, and its text goes to the log and the error page. The finished signal comes after the
 * page has changed, and does not come when the widget is destroyed during a step.
 */
#include "app/ui/bootstrap_widget.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/circular_progress.h"
#include "app/core/widgets/plain_text.h"
#include "helper/async.h"
#include "helper/logging.h"

namespace {

// The page has no parent until the constructor's addWidget takes it over.
QWidget* makeLoadingPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("bootstrapLoading"));
    // A plain child widget does not fill its own background; with this it paints the Window colour
    // set below.
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, AppColors::primaryDark);
    page->setPalette(pal);

    auto* logo = new PlainLabel;
    logo->setObjectName(QStringLiteral("bootstrapLogo"));
    logo->setFixedSize(96, 96);
    logo->setPixmap(QPixmap(QStringLiteral(":/png/logo.png"))
                        .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    auto* spinner = new CircularProgress(AppColors::secondary);

    auto* name = new PlainLabel(QStringLiteral("Tovan Cashier"));
    QFont font = name->font();
    font.setPixelSize(18);
    name->setFont(font);
    QPalette namePal = name->palette();
    namePal.setColor(QPalette::WindowText, AppColors::white);
    name->setPalette(namePal);
    auto* opacity = new QGraphicsOpacityEffect(name);
    // At 0.9 the white text lets a tenth of the dark page through.
    opacity->setOpacity(0.9);
    name->setGraphicsEffect(opacity);

    auto* column = new QVBoxLayout(page);
    column->addStretch();
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

}  // namespace

BootstrapWidget::BootstrapWidget(QList<BootstrapStep> steps, std::function<QWidget*()> buildRoot,
                                 QWidget* parent)
    : QStackedWidget(parent), steps_(std::move(steps)), buildRoot_(std::move(buildRoot)) {
    loading_ = makeLoadingPage();
    addWidget(loading_);

    // Made before any step runs, so errorText can read the label at any time and a failure only
    // has to fill it in.
    error_ = new QWidget;
    error_->setObjectName(QStringLiteral("bootstrapError"));
    error_->setAutoFillBackground(true);
    errorLabel_ = new PlainLabel;
    errorLabel_->setObjectName(QStringLiteral("bootstrapErrorText"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    auto* errorLayout = new QVBoxLayout(error_);
    errorLayout->setContentsMargins(24, 24, 24, 24);
    errorLayout->addWidget(errorLabel_);
    addWidget(error_);

    setCurrentWidget(loading_);
}

QString BootstrapWidget::errorText() const { return errorLabel_->text(); }

void BootstrapWidget::initialize() { detach(runSteps(), QStringLiteral("Bootstrap")); }

QCoro::Task<> BootstrapWidget::runSteps() {
    QPointer<BootstrapWidget> self(this);
    std::exception_ptr failure;
    for (const auto& step : steps_) {
        try {
            co_await step.run();
        } catch (...) {
            // Kept for after the catch, so that a failed step also passes the check that the
            // widget still exists.
            failure = std::current_exception();
        }
        // The widget may be destroyed while a step is suspended. Returning here keeps the loop
        // from reading steps_, a member of the dead widget.
        if (!self) co_return;
        if (failure) break;
    }
    if (failure) {
        const QString text = exceptionText(failure);
        qCCritical(logFor(QStringLiteral("Bootstrap Error"))).noquote() << text;
        showError(text);
        emit finished(false);
        co_return;
    }
    // Called only after all steps have succeeded, so the root can rely on the services they
    // registered. The stack owns the root once it is added.
    root_ = buildRoot_();
    addWidget(root_);
    setCurrentWidget(root_);
    emit finished(true);
}

void BootstrapWidget::showError(const QString& text) {
    // The fixed sentence stands on the first line, the step's own error text below it.
    errorLabel_->setText(QStringLiteral("تعذّر تشغيل التطبيق.") + QLatin1Char('\n') + text);
    setCurrentWidget(error_);
}
