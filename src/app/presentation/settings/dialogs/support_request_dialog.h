#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class CustomTextFormField;
class PrimaryButton;

enum class _DialogStep { input, uploading };

// Sends the support team a copy of the database with the user's notes and
// shows the upload's progress.
class SupportRequestDialog : public QWidget {
    Q_OBJECT
public:
    explicit SupportRequestDialog(QWidget* parent = nullptr);
    // Opens over the caller; a tap outside closes it in either step.
    static SupportRequestDialog* show(const QWidget* context);

    _DialogStep step() const { return step_; }
    double progress() const { return progress_; }
    CustomTextFormField* notesField() const { return notes_; }
    PrimaryButton* confirmButton() const { return confirm_; }
    PrimaryButton* closeButton() const { return close_; }
    QProgressBar* progressBar() const { return bar_; }
    QLabel* percentLabel() const { return percent_; }
    // A progress report of the upload: bytes sent of bytes in total.
    void setProgress(qint64 sent, qint64 total);
    // After a failed upload: the notes again, as typed.
    void returnToInput();

private:
    void submit();
    void showStep();

    _DialogStep step_ = _DialogStep::input;
    double progress_ = 0;
    QWidget* input_;
    QWidget* uploading_;
    CustomTextFormField* notes_;
    PrimaryButton* confirm_;
    PrimaryButton* close_;
    QProgressBar* bar_;
    QLabel* percent_;
};
