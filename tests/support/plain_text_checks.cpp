/*
 * Supplies names that look like markup and checks that widgets show them character for character.
 * TypedNames also watches the picture behind its image names through inotify, so a test can tell
 * whether showing a name made something read that file.
 */
#include "support/plain_text_checks.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QColor>
#include <QTextDocument>

#include "app/core/widgets/small_elements.h"

namespace test {

TypedNames::TypedNames() {
    picture_ = dir_.filePath(QStringLiteral("local.png"));
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(Qt::red));
    image.save(picture_);
    const QString img = QStringLiteral("<img src=\"%1\">").arg(picture_);
    names_ = {
        {"bold", QStringLiteral("<b>Front</b>")},
        {"font", QStringLiteral("<font color=red size=7>PAID</font>")},
        {"image", img},
        {"font and image", QStringLiteral("<font color=red size=7>PAID</font>") + img},
        {"entity", QStringLiteral("&amp;")},
        {"entity in a tag", QStringLiteral("<i>Tom &amp; Jerry</i>")},
        {"right to left", QStringLiteral("مطعم <b>الشرق</b> للمأكولات")},
    };
    // The watch is added after the save, so writing the picture does not count as opening it.
    // Non-blocking mode lets pictureOpened() return when no event is waiting.
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ >= 0) inotify_add_watch(watch_, picture_.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS);
}

TypedNames::~TypedNames() {
    if (watch_ >= 0) close(watch_);
}

bool TypedNames::pictureOpened() {
    EXPECT_GE(watch_, 0) << "no file watch";
    bool opened = false;
    alignas(inotify_event) char buffer[4096];
    // Reads until the queue is empty; events left behind would be reported by the next call.
    ssize_t n;
    while ((n = read(watch_, buffer, sizeof buffer)) > 0) opened = true;
    return opened;
}

QString shownText(const QLabel* label) {
    // An AutoText label holding "<b>Front</b>" counts as rich, so the result is "Front".
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich) return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

void expectNameShownAsText(QWidget* root, const QString& name, const QString& where) {
    int holding = 0;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // A cut label keeps the whole text, shown as its tooltip.
        const auto* elided = qobject_cast<const ElidedLabel*>(label);
        const QString whole = elided ? elided->fullText() : label->text();
        if (!label->isVisibleTo(root) || !whole.contains(name)) continue;
        ++holding;
        // Compares with the label's own text, not the whole name, because a cut label draws less
        // than fullText().
        EXPECT_EQ(shownText(label), label->text())
            << where.toStdString() << ": " << label->metaObject()->className() << " "
            << label->objectName().toStdString();
    }
    // Without this check, a page that shows the name nowhere would pass.
    EXPECT_GT(holding, 0) << where.toStdString() << ": no label shows " << name.toStdString();
}

}  // namespace test
