#pragma once

class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

// The column of a labelled field: the caption (medium14Primary on the mobile
// layout, semiBold16Primary otherwise, kept current as the layout changes),
// 8 px, then what the caller adds. The element takes its natural height.
QVBoxLayout* fieldColumn(QWidget* owner, const QString& caption, QLabel** captionLabel);
