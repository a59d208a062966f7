#pragma once

#include <QCoroTask>
#include <QList>
#include <QStackedWidget>
#include <functional>

#include "app/startup.h"

class QLabel;

// The whole window content while the program starts: a loading page while the
// steps run one after the other, then the application root, or the error page
// when a step throws. There is no retry.
class BootstrapWidget : public QStackedWidget {
    Q_OBJECT
public:
    BootstrapWidget(QList<BootstrapStep> steps, std::function<QWidget*()> buildRoot,
                    QWidget* parent = nullptr);

    // Starts the sequence without waiting for it.
    void initialize();

    QWidget* loadingPage() const { return loading_; }
    QWidget* errorPage() const { return error_; }
    QWidget* root() const { return root_; }
    // The error page's text, empty until a step failed.
    QString errorText() const;

signals:
    void finished(bool ok);

private:
    QCoro::Task<> runSteps();
    void showError(const QString& text);

    QList<BootstrapStep> steps_;
    std::function<QWidget*()> buildRoot_;
    QWidget* loading_ = nullptr;
    QWidget* error_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QWidget* root_ = nullptr;
};
