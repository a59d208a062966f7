#pragma once

#include <QFrame>
#include <memory>

class QBoxLayout;
class QLabel;
class DatabaseHealth;
class PrimaryButton;

// A bar above every page for as long as the database file is known to be
// damaged: no timer closes it and no page covers it. It offers the support
// request, which sends the support team a copy of the file; nothing in the
// program repairs or replaces the file itself.
class DatabaseDamageBanner : public QFrame {
    Q_OBJECT
public:
    explicit DatabaseDamageBanner(std::shared_ptr<DatabaseHealth> health,
                                  QWidget* parent = nullptr);

    QLabel* textLabel() const { return text_; }
    PrimaryButton* supportButton() const { return support_; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void retranslate();

    std::shared_ptr<DatabaseHealth> health_;
    QBoxLayout* layout_;
    QLabel* text_;
    PrimaryButton* support_;
};
