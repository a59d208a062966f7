#pragma once

#include <QCoroTask>
#include <QList>
#include <functional>

#include "helper/app_locale.h"
#include "kit_gallery/kit_host.h"

class QStackedWidget;
class QTabBar;

// Every kit element in its main states, one scrollable page per group, in
// Arabic and English at the desktop and mobile sizes.
class KitGallery : public KitHost {
    Q_OBJECT
public:
    struct Page {
        QString name;
        std::function<QWidget*()> build;
    };
    static QList<Page> pages();
    static inline const QList<QSize> kPresets{{400, 800}, {1300, 800}, {1920, 1080}};

    explicit KitGallery(QWidget* parent = nullptr);
    int pageCount() const;
    void showPage(int index);
    QWidget* currentPage() const;
    QCoro::Task<> setLanguage(AppLocale locale);

private:
    void rebuild();
    QTabBar* tabs_;
    QStackedWidget* stack_;
};

class QLabel;
class QVBoxLayout;

// Shared by every gallery page: a caption naming the element shown below it,
// and a scrollable page whose column the builder fills.
QLabel* galleryCaption(const QString& text);
QWidget* galleryScrollPage(const std::function<void(QVBoxLayout*)>& fill);
