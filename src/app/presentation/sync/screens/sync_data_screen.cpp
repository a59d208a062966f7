/*
 * Builds the sync page twice, as one desktop card and as a mobile list, and hands both bodies to a
 * scaffold. The controller is not known during construction: the first polish or show event that
 * finds one runs bind(), which subscribes to its changes, binds the cards and starts its
 * initialization. After that a controller change runs onState(), which pushes the upload state
 * into the desktop upload card and both loading cards, whichever body is on show. The sync cards
 * also subscribe for themselves through SyncCardBase.
 */
#include "app/presentation/sync/screens/sync_data_screen.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/provider.h"
#include "app/core/widgets/app_bar/custom_scaffold.h"
#include "app/core/widgets/small_elements.h"
#include "app/presentation/sync/controller/sync_cubit.h"
#include "app/presentation/sync/widgets/loading_card.h"
#include "app/presentation/sync/widgets/sync_cards.h"
#include "helper/async.h"
#include "helper/layout_tests.h"

namespace {

const QString kSyncDataScreenSource = QStringLiteral("SyncDataScreen");

}  // namespace

SyncDataScreen::SyncDataScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("syncDataScreen"));
    // Turns a SyncCubit member function into a button action. cubit_ is read at the tap and not
    // here, since it is still null during construction; a tap before bind(), or after the
    // controller is gone, does nothing.
    const auto run = [this](auto op) {
        return [this, op] {
            if (cubit_) detach((cubit_.data()->*op)(), kSyncDataScreenSource);
        };
    };

    // Desktop: one white card holding every part, 24 apart.
    auto* card = new QWidget;
    auto* cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(0, 0, 0, 0);
    cardCol->setSpacing(24);
    // By hand: a failed download is also told by a toast.
    const auto download = [this](bool full) {
        return [this, full] {
            if (!cubit_) return;
            SyncCubit* c = cubit_.data();
            detach(full ? c->startSyncAllData(/*byHand=*/true) : c->startSyncData(/*byHand=*/true),
                   kSyncDataScreenSource);
        };
    };
    update_ = new UpdateDataDesktop(download(true), download(false));
    upload_ = new UploadDataDesktop(run(&SyncCubit::uploadAllData), false);
    desktopLoading_ = new LoadingCard(0, {}, [] {});
    desktopLoading_->hide();
    desktopFailures_ = new UploadFailuresCard;
    cardCol->addWidget(update_);
    cardCol->addWidget(upload_);
    cardCol->addWidget(desktopLoading_);
    cardCol->addWidget(desktopFailures_);
    cardCol->addWidget(new NotUploadedInvoicesDesktop);
    cardCol->addStretch();
    auto* container = new CustomContainer({.color = Qt::white, .child = card, .padding = 24});
    container->setObjectName(QStringLiteral("syncDataCard"));
    auto* desktopContent = new QWidget;
    auto* desktopCol = new QVBoxLayout(desktopContent);
    desktopCol->setContentsMargins(24, 24, 24, 24);
    desktopCol->addWidget(container);
    desktopCol->addStretch();
    desktop_ = transparentScrollArea(desktopContent, QStringLiteral("syncDataDesktop"));

    // Mobile: a list of cards, 16 apart.
    auto* list = new QWidget;
    auto* listCol = new QVBoxLayout(list);
    listCol->setContentsMargins(8, 8, 8, 8);
    listCol->setSpacing(16);
    const auto wrap = [](QWidget* child) {
        return new CustomContainer({.color = Qt::white, .child = child, .padding = 16});
    };
    mobileLoading_ = new LoadingCard(0, {}, [] {});
    mobileLoading_->hide();
    mobileFailures_ = new UploadFailuresCard;
    listCol->addWidget(wrap(new UpdateDataMobile));
    listCol->addWidget(wrap(new UploadDataMobile));
    listCol->addWidget(mobileLoading_);
    listCol->addWidget(mobileFailures_);
    listCol->addWidget(wrap(new UnuploadedInvoicesMobile));
    listCol->addStretch();
    mobile_ = transparentScrollArea(list, QStringLiteral("syncDataMobile"));

    scaffold_ = new CustomScaffold({.mobileBody = mobile_,
                                    .desktopBody = desktop_,
                                    .appBar = new CustomAppBar(t.syncData, true)});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold_);
}

SyncCubit* SyncDataScreen::controller() const {
    return cubit_;
}

bool SyncDataScreen::event(QEvent* e) {
    // A failed lookup leaves opened_ false, so a later show event tries again once the widget sits
    // under a provider.
    if (!opened_ && (e->type() == QEvent::Polish || e->type() == QEvent::Show)) bind();
    if (e->type() == QEvent::LanguageChange) {
        // The bar took its title as a finished string in the constructor, so a new language has to
        // be written into it. onState() does the same for the loading labels; the cards handle the
        // event themselves.
        if (auto* bar = scaffold_->findChild<CustomAppBar*>()) bar->title()->setText(t.syncData);
        onState();
    }
    return QWidget::event(e);
}

void SyncDataScreen::bind() {
    const auto cubit = lookup<SyncCubit>(this);
    if (!cubit) return;
    // Set before anything is connected: a second pass would connect onState() twice and start
    // initialize() again.
    opened_ = true;
    cubit_ = cubit.get();
    connect(cubit_, &Cubit::changed, this, &SyncDataScreen::onState);
    // Cards kept hidden are not polished: bind them now.
    for (SyncCardBase* c : findChildren<SyncCardBase*>()) c->tryBind();
    // Draws the present state first, because the changed signal tells only of later changes and an
    // upload may already be running.
    onState();
    detach(cubit->initialize(), kSyncDataScreenSource);
}

void SyncDataScreen::onState() {
    if (!cubit_) return;
    const bool uploading = cubit_->isUploading();
    upload_->setUploading(uploading);
    for (LoadingCard* card : {desktopLoading_, mobileLoading_}) {
        card->setLabel(t.uploadingData);
        // Read only during an upload, so afterwards the hidden card keeps the last value it was
        // given.
        if (uploading) card->setProgress(cubit_->uploadProgressPercent());
        card->setVisible(uploading);
    }
}

LoadingCard* SyncDataScreen::loadingCard() const {
    // Any current body other than mobile_ counts as desktop.
    return scaffold_->currentBody() == mobile_ ? mobileLoading_ : desktopLoading_;
}

UploadFailuresCard* SyncDataScreen::failuresCard() const {
    return scaffold_->currentBody() == mobile_ ? mobileFailures_ : desktopFailures_;
}
