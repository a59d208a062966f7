#pragma once

#include <QPointer>
#include <QWidget>

class CustomScaffold;
class LoadingCard;
class SyncCubit;
class UploadFailuresCard;
class UpdateDataDesktop;
class UploadDataDesktop;

// The sync screen of the back office on the root's sync controller:
// downloads, uploads, the failures of the last upload and the pending counts.
class SyncDataScreen : public QWidget {
    Q_OBJECT
public:
    explicit SyncDataScreen(QWidget* parent = nullptr);

    SyncCubit* controller() const;
    CustomScaffold* scaffold() const { return scaffold_; }
    QWidget* desktopBody() const { return desktop_; }
    QWidget* mobileBody() const { return mobile_; }
    // The cards of the body on show.
    LoadingCard* loadingCard() const;
    UploadFailuresCard* failuresCard() const;

protected:
    bool event(QEvent* e) override;

private:
    void bind();
    void onState();
    QPointer<SyncCubit> cubit_;
    bool opened_ = false;
    CustomScaffold* scaffold_;
    QWidget* desktop_;
    QWidget* mobile_;
    UpdateDataDesktop* update_;
    UploadDataDesktop* upload_;
    LoadingCard* desktopLoading_;
    LoadingCard* mobileLoading_;
    UploadFailuresCard* desktopFailures_;
    UploadFailuresCard* mobileFailures_;
};
