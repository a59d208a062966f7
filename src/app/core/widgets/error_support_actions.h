/*
 * Declares the pair of actions shown under an error. The widget keeps the message and screen name
 * for the support request, while the retry callback goes straight to its button and is not stored
 * here.
 */
#pragma once

#include <QWidget>
#include <functional>

class PrimaryButton;
class SecondaryButton;

// Under an error: try again, or send the problem to support.
class ErrorSupportActions : public QWidget {
    Q_OBJECT
public:
    ErrorSupportActions(QString errorMessage, QString screen, std::function<void()> onRetry,
                        QWidget* parent = nullptr);
    PrimaryButton* retryButton() const { return retry_; }
    SecondaryButton* supportButton() const { return support_; }

protected:
    void changeEvent(QEvent* e) override;

private:
    void retranslate();
    QString errorMessage_;
    QString screen_;
    PrimaryButton* retry_;
    SecondaryButton* support_;
};
