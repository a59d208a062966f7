#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/models/sync_failure.h"

class QLabel;
class QGridLayout;
class QVBoxLayout;
class ClampedLabel;
class CountBadge;
class CustomIcon;
class PrimaryButton;
class SecondaryButton;
class SvgLabel;
class SwitchButton;
class SyncCubit;

// A card of the sync screens: it finds the nearest sync controller once it
// is placed in the screen and redraws from it on every state.
class SyncCardBase : public QWidget {
    Q_OBJECT
public:
    SyncCubit* controller() const;
    // Looks the controller up (when not found yet) and redraws. Runs when the
    // card is first polished or shown; a screen calls it for cards it keeps
    // hidden.
    void tryBind();

protected:
    explicit SyncCardBase(QWidget* parent = nullptr);
    bool event(QEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Texts and values from the controller (when one is found) and the
    // configuration.
    virtual void refresh() = 0;

private:
    QPointer<SyncCubit> cubit_;
    bool drawn_ = false;
};

// Full and partial download, the last download time and the automatic
// download switch.
class UpdateDataDesktop : public SyncCardBase {
    Q_OBJECT
public:
    UpdateDataDesktop(std::function<void()> onFullUpdate, std::function<void()> onPartialUpdate,
                      QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    QLabel* lastUpdateValue() const { return lastUpdate_; }
    SwitchButton* autoSwitch() const { return switch_; }
    PrimaryButton* partialButton() const { return partial_; }
    PrimaryButton* fullButton() const { return full_; }
    // The last download time as shown, "-" when there is none.
    static QString lastUpdateText();

protected:
    UpdateDataDesktop(bool mobile, std::function<void()> onFullUpdate,
                      std::function<void()> onPartialUpdate, QWidget* parent);
    void refresh() override;

private:
    std::function<void()> onFull_;
    std::function<void()> onPartial_;
    QLabel* title_;
    QLabel* lastUpdateLabel_;
    QLabel* lastUpdate_;
    QLabel* switchLabel_;
    SwitchButton* switch_;
    PrimaryButton* partial_;
    PrimaryButton* full_;
};

// The mobile update card: the same content and behaviour as the desktop
// one, its actions taken from the controller, in a column.
class UpdateDataMobile : public UpdateDataDesktop {
    Q_OBJECT
public:
    explicit UpdateDataMobile(QWidget* parent = nullptr);
};

// Manual upload and the automatic upload switch.
class UploadDataDesktop : public SyncCardBase {
    Q_OBJECT
public:
    UploadDataDesktop(std::function<void()> onUpload, bool isUploading, QWidget* parent = nullptr);
    void setUploading(bool uploading);
    QLabel* title() const { return title_; }
    SwitchButton* autoSwitch() const { return switch_; }
    PrimaryButton* uploadButton() const { return upload_; }

protected:
    UploadDataDesktop(bool mobile, std::function<void()> onUpload, bool isUploading,
                      QWidget* parent);
    void refresh() override;

private:
    void upload();
    std::function<void()> onUpload_;
    std::function<void(bool)> onSwitch_;
    bool uploading_;
    bool mobile_;
    QLabel* title_;
    QLabel* switchLabel_;
    SwitchButton* switch_;
    PrimaryButton* upload_;
};

class UploadDataMobile : public UploadDataDesktop {
    Q_OBJECT
public:
    explicit UploadDataMobile(QWidget* parent = nullptr);
};

// One kind of pending documents with its count.
class PendingKindTile : public QWidget {
    Q_OBJECT
public:
    explicit PendingKindTile(QWidget* parent = nullptr);
    void set(const QString& label, qint64 count);
    QLabel* label() const { return label_; }
    CountBadge* badge() const { return badge_; }

private:
    QLabel* label_;
    CountBadge* badge_;
};

// The ten pending kinds as the sync screens list them: label and count.
struct PendingKind {
    QString label;
    qint64 count = 0;
};
// In the mobile list's order.
QList<PendingKind> pendingKinds(const SyncCubit& cubit);

class NotUploadedInvoicesDesktop : public SyncCardBase {
    Q_OBJECT
public:
    explicit NotUploadedInvoicesDesktop(QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    CountBadge* totalBadge() const { return total_; }
    const QList<PendingKindTile*>& tiles() const { return tiles_; }

protected:
    void refresh() override;

private:
    QLabel* title_;
    CountBadge* total_;
    QList<PendingKindTile*> tiles_;
};

class UnuploadedInvoicesMobile : public SyncCardBase {
    Q_OBJECT
public:
    explicit UnuploadedInvoicesMobile(QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    CountBadge* totalBadge() const { return total_; }
    PrimaryButton* uploadButton() const { return upload_; }
    const QList<PendingKindTile*>& tiles() const { return tiles_; }

protected:
    void refresh() override;

private:
    QLabel* title_;
    CountBadge* total_;
    PrimaryButton* upload_;
    QList<PendingKindTile*> tiles_;
};

// One failed document: its kind in a red pill, its code, and the error.
class FailureRow : public QWidget {
    Q_OBJECT
public:
    FailureRow(const SyncFailure& failure, bool mobile, QWidget* parent = nullptr);
    QLabel* kindLabel() const { return kind_; }
    QLabel* codeLabel() const { return code_; }
    ClampedLabel* errorLabel() const { return error_; }

private:
    QLabel* kind_;
    QLabel* code_ = nullptr;
    ClampedLabel* error_;
};

// The failures of the last upload run, hidden while there are none or a new
// run is under way.
class UploadFailuresCard : public SyncCardBase {
    Q_OBJECT
public:
    explicit UploadFailuresCard(QWidget* parent = nullptr);
    // The report handed to support: one line per failure.
    static QString supportText(const QList<SyncFailure>& failures);
    QList<FailureRow*> rows() const;
    PrimaryButton* retryButton() const { return retry_; }
    SecondaryButton* supportButton() const { return support_; }
    CustomIcon* closeIcon() const { return close_; }
    CountBadge* countPill() const { return pill_; }

protected:
    void refresh() override;

private:
    void arrangeHeader(bool mobile);
    QList<SyncFailure> shown_;
    bool shownMobile_ = false;
    QString language_;
    bool built_ = false;
    SvgLabel* icon_;
    QLabel* title_;
    CountBadge* pill_;
    PrimaryButton* retry_;
    SecondaryButton* support_;
    CustomIcon* close_;
    QLabel* hint_;
    QWidget* header_;
    QVBoxLayout* rowsLayout_;
};
