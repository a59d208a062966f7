#pragma once

#include <QWidget>

class QLabel;
class CustomIcon;
class CustomScaffold;
class SvgLabel;

// The frame of the entry screens (enrolment, sign-in, first download): on
// the desktop layout the content beside the brand pane, elsewhere the content
// alone; the support chat button floats on the mobile layout when asked for.
class AuthBody : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kPicture = "assets/svg/Onboarding2.svg";
    explicit AuthBody(QWidget* content, bool showSupport = true, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    QWidget* brandPane() const { return brand_; }
    CustomScaffold* scaffold() const { return scaffold_; }
    CustomIcon* supportButton() const { return support_; }
    QLabel* welcomeLabel() const { return welcome_; }
    QLabel* picture() const { return picture_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* e) override;

private:
    void relayout();
    void retranslate();
    QWidget* content_;
    QWidget* brand_;
    CustomScaffold* scaffold_;
    CustomIcon* support_ = nullptr;
    QLabel* welcome_;
    QLabel* slogan_;
    QLabel* picture_;
    int pictureWidth_ = 0;
};
